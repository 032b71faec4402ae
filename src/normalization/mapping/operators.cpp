/*
 * Turns an operator whose operands are already in core form into a call of a function in the
 * operators' namespace, wrapped in the conversions and tests that its kind requires. For a binary
 * operator, a table row gives the function's name and the routine that builds the wrapping; the
 * unary ones are handled apart. Routines that need fresh variables draw them together at the
 * start, so the numbers follow the list of names and not the order in which C++ evaluates nested
 * calls. Reordering such a list changes the printed core form.
 */
#include "normalization/mapping/operators.hpp"

#include <algorithm>
#include <array>

#include "normalization/mapping/fresh_variables.hpp"

namespace korvu::maputil {
namespace {

constexpr AtomicTypeRef untyped{AtomicUntyped};

// Holds references, so it is valid only during the call that map_binary_operator makes with it and
// must not be kept.
struct operation {
  const core_builder& build;
  std::string_view function;  // in the operators' namespace
  const cexpr_ptr& left;
  const cexpr_ptr& right;

  // let $a := first return let $b := second return function($a, $b)
  cexpr_ptr call_on(const uqname& a, cexpr_ptr first, const uqname& b, cexpr_ptr second) const {
    // The second operand is bound inside the scope of $a, so the two names must differ and $a must
    // not occur in the second operand; fresh variables ensure both.
    cexpr_ptr call = build.op(function, {build.var(a), build.var(b)});
    return build.let(a, std::move(first), build.let(b, std::move(second), std::move(call)));
  }
};

// The operand's data; one untyped value is cast to `target`.
cexpr_ptr converted(const core_builder& build, const cexpr_ptr& operand, atomic_type target,
                    const uqname& if_untyped, const uqname& if_other) {
  // Only a single untyped value matches the first case. Anything else, such as an integer, an
  // empty sequence or several values, passes through the default as it is. With a double as
  // target, untyped "5" becomes the double 5 while the integer 5 stays an integer.
  return build.typeswitch(
      build.fn_data(operand),
      {build.when(untyped, if_untyped, build.cast_to_simpletype(build.var(if_untyped), target)),
       build.otherwise(if_other, build.var(if_other))});
}

// Whether `test` holds for some $x of `left` and some $y of `right`.
cexpr_ptr map_existential(const core_builder& build, const uqname& x, cexpr_ptr left,
                          const uqname& y, cexpr_ptr right, cexpr_ptr test) {
  // The test sits inside both quantifiers and so may use both variables; $x is the outer one.
  return build.quantified<CSome>(
      std::nullopt, x, std::move(left),
      build.quantified<CSome>(std::nullopt, y, std::move(right), std::move(test)));
}

// The operands go in as they are, without being atomised or bound to variables.
cexpr_ptr map_set_operator(const operation& o) { return o.build.op(o.function, {o.left, o.right}); }

cexpr_ptr map_logical_operator(const operation& o) {
  return o.build.op(o.function, {o.build.effective_boolean_value(o.left),
                                 o.build.effective_boolean_value(o.right)});
}

cexpr_ptr map_node_comp_operator(const operation& o) {
  const core_builder& build = o.build;
  // One name serves both empty cases, because neither of them reads it.
  const auto [none, left, right] = gen_new_vars<3>();
  const auto unless_empty = [&build](const cexpr_ptr& operand, const uqname& if_empty,
                                     const uqname& if_present, cexpr_ptr body) {
    return build.typeswitch(operand, {build.when(Empty{}, if_empty, build.make<CEmpty>()),
                                      build.otherwise(if_present, std::move(body))});
  };
  cexpr_ptr call = build.op(o.function, {build.var(left), build.var(right)});
  // The result is empty if either operand is. The right operand is tested only within the branch
  // where the left one is present, and the call lies inside both tests.
  return unless_empty(o.left, none, left, unless_empty(o.right, none, right, std::move(call)));
}

cexpr_ptr map_negated_node_comp_operator(const operation& o) {
  // Wraps the whole form, the tests for empty operands included, and not just the call.
  return o.build.fn("not", {map_node_comp_operator(o)});
}

cexpr_ptr map_value_comp_operator(const operation& o) {
  // The names are numbered as listed: if the next number is 1, $a is v1, $b is v2 and the left
  // default is v6. The right default stands before the left one, unlike in arithmetic.
  const auto [a, b, left_untyped, right_untyped, right_other, left_other] = gen_new_vars<6>();
  // An untyped operand is compared as a string, so untyped "10" is less than untyped "9".
  return o.call_on(a, converted(o.build, o.left, AtomicString, left_untyped, left_other), b,
                   converted(o.build, o.right, AtomicString, right_untyped, right_other));
}

// $item, cast after the type of $other if it is untyped. Within that case it is called $as_untyped,
// and where the type of $other suggests no cast the result is $uncast.
cexpr_ptr converted_after(const core_builder& build, const uqname& item, const uqname& other,
                          const uqname& as_untyped, const uqname& uncast) {
  const auto cast_when = [&](datatype_kind kind, atomic_type target) {
    return build.when(kind, std::nullopt, build.cast_to_simpletype(build.var(as_untyped), target));
  };
  // The first matching case decides. Untyped "10" is cast to a double when the other item is the
  // integer 10, but to a string when the other is untyped or a string.
  cexpr_ptr cast = build.typeswitch(
      build.var(other),
      {cast_when(untyped, AtomicString), cast_when(AtomicTypeRef{AtomicString}, AtomicString),
       cast_when(Numeric{}, AtomicDouble), build.otherwise(std::nullopt, build.var(uncast))});
  // An item that is not untyped skips all of this and is returned unchanged.
  return build.typeswitch(build.var(item), {build.when(untyped, as_untyped, std::move(cast)),
                                            build.otherwise(std::nullopt, build.var(item))});
}

cexpr_ptr map_general_comp_operator(const operation& o) {
  const core_builder& build = o.build;
  const auto [a, b, x, x_untyped, y, y_untyped] = gen_new_vars<6>();
  // The comparison holds as soon as one pair passes: (1, 2) equals (2, 3) because of the pair 2
  // and 2. The conversion is chosen anew for each pair, inside both quantifiers, since it depends
  // on the types of both items.
  return map_existential(build, x, build.fn_data(o.left), y, build.fn_data(o.right),
                         o.call_on(a, converted_after(build, x, y, x_untyped, x_untyped), b,
                                   converted_after(build, y, x, y_untyped, y)));
}

// The target is a template parameter so that each instance has the plain signature that the table
// stores.
template <atomic_type UntypedBecomes>
cexpr_ptr map_arithmetic_operator(const operation& o) {
  // Here the operand variables come before $a and $b, so with 1 as the next number $a is v5 and $b
  // is v6.
  const auto [left_untyped, left_other, right_untyped, right_other, a, b] = gen_new_vars<6>();
  return o.call_on(a, converted(o.build, o.left, UntypedBecomes, left_untyped, left_other), b,
                   converted(o.build, o.right, UntypedBecomes, right_untyped, right_other));
}

struct operator_form {
  bop op;
  cexpr_ptr (*map)(const operation&);
  std::string_view function;
};

// Operators may share a function and differ in the routine: `eq` and `equal` both call "equal",
// but only the latter compares pair by pair. The signs and words for union share both.
constexpr auto operator_forms = std::to_array<operator_form>({
    {bop::intersect, map_set_operator, "intersect"},
    {bop::union_, map_set_operator, "union"},
    {bop::except, map_set_operator, "except"},
    {bop::bar, map_set_operator, "union"},
    {bop::and_, map_logical_operator, "and"},
    {bop::or_, map_logical_operator, "or"},
    {bop::precedes, map_node_comp_operator, "node-before"},
    {bop::follows, map_node_comp_operator, "node-after"},
    {bop::eq, map_value_comp_operator, "equal"},
    {bop::ne, map_value_comp_operator, "nequal"},
    {bop::lt, map_value_comp_operator, "lt"},
    {bop::le, map_value_comp_operator, "le"},
    {bop::gt, map_value_comp_operator, "gt"},
    {bop::ge, map_value_comp_operator, "ge"},
    {bop::equal, map_general_comp_operator, "equal"},
    {bop::not_equal, map_general_comp_operator, "nequal"},
    {bop::is, map_node_comp_operator, "node-equal"},
    {bop::isnot, map_negated_node_comp_operator, "node-equal"},
    {bop::less, map_general_comp_operator, "lt"},
    {bop::greater, map_general_comp_operator, "gt"},
    {bop::less_equal, map_general_comp_operator, "le"},
    {bop::greater_equal, map_general_comp_operator, "ge"},
    {bop::plus, map_arithmetic_operator<AtomicDouble>, "numeric-add"},
    {bop::minus, map_arithmetic_operator<AtomicDouble>, "numeric-subtract"},
    {bop::times, map_arithmetic_operator<AtomicDouble>, "numeric-multiply"},
    {bop::div, map_arithmetic_operator<AtomicDouble>, "numeric-divide"},
    {bop::idiv, map_arithmetic_operator<AtomicInteger>, "numeric-idivide"},
    {bop::mod, map_arithmetic_operator<AtomicDouble>, "numeric-mod"},
});

}  // namespace

cexpr_ptr map_binary_operator(const core_builder& build, bop op, const cexpr_ptr& left,
                              const cexpr_ptr& right) {
  // An operator needs a row in the table before it can be mapped, because the result of the search
  // is dereferenced directly.
  const operator_form& form = *std::find_if(operator_forms.begin(), operator_forms.end(),
                                            [op](const auto& row) { return row.op == op; });
  return form.map({build, form.function, left, right});
}

cexpr_ptr map_unary_operator(const core_builder& build, uop op, const cexpr_ptr& operand) {
  // The number drawn here is left unused, so if it is 1 the variables of the form are v2, v3 and
  // v4.
  skip_new_var();
  const auto [if_untyped, if_other, number] = gen_new_vars<3>();
  // Any operator other than plus is taken as minus.
  const char* function = op == uop::plus ? "numeric-unary-plus" : "numeric-unary-minus";
  return build.let(number, converted(build, operand, AtomicDouble, if_untyped, if_other),
                   build.op(function, {build.var(number)}));
}

}  // namespace korvu::maputil

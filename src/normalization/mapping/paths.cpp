// Paths and predicates become loops that bind the context: $kvu:sequence, $kvu:last, $kvu:dot and
// $kvu:position.
#include "foundations/names/resolve.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/syntax/traversal.hpp"
#include "normalization/mapping/expression_mapper.hpp"
#include "normalization/mapping/fresh_variables.hpp"
#include "normalization/mapping/mapping.hpp"

namespace korvu::mapping {
namespace {

// The call also drops duplicates, so a/.. gives a parent once however many a children it has.
cexpr_ptr in_document_order(const core_builder& build, cexpr_ptr nodes) {
  return build.kvu("distinct-docorder", {std::move(nodes)});
}

// Builds let $kvu:sequence := input, then let $kvu:last := count($kvu:sequence), then the loop
// over $kvu:sequence. The size reads $kvu:sequence, so its let must stay inside. The input stands
// outside all the new bindings and still sees the outer context, and binding it once lets the
// count and the loop share one evaluation.
cexpr_ptr for_each_context_item(const core_builder& build, cexpr_ptr input, const uqname& position,
                                cexpr_ptr body) {
  cexpr_ptr loop = build.make<CFor>(std::nullopt, kvu_dot(), position, build.var(kvu_sequence()),
                                    std::move(body));
  cexpr_ptr size = build.fn("count", {build.var(kvu_sequence())});
  return build.let(kvu_sequence(), std::move(input),
                   build.let(kvu_last(), std::move(size), std::move(loop)));
}

// As for_each_context_item, with the last item at position 1.
cexpr_ptr counting_from_the_end(const core_builder& build, cexpr_ptr input, cexpr_ptr body) {
  // The loop counts from the front under a fresh name, which leaves $kvu:position free to be bound
  // in the body to the reversed number.
  const uqname index = maputil::gen_new_var();
  cexpr_ptr one = build.make<CLiteral>(atomic_value::build<AtomicInteger>(1));
  cexpr_ptr preceding = build.op("integer-subtract", {build.var(index), one});
  // Position is last - (index - 1): of 5 items, index 1 gets position 5 and index 5 gets position
  // 1.
  cexpr_ptr position = build.op("integer-subtract", {build.var(kvu_last()), preceding});
  return for_each_context_item(build, std::move(input), index,
                               build.let(kvu_position(), std::move(position), std::move(body)));
}

// A number selects a position; anything else counts by its effective boolean value.
cexpr_ptr map_predicate_truth_value(const core_builder& build, cexpr_ptr predicate) {
  // The typeswitch binds the predicate's value to one of these, so the predicate is evaluated once
  // per item although the branches read its value again.
  const auto [whole, number, other] = maputil::gen_new_vars<3>();
  const auto as_double = [&](const uqname& name) {
    return build.cast_to_simpletype(build.var(name), AtomicDouble);
  };
  cexpr_ptr exact = build.op("equal", {build.var(kvu_position()), build.var(whole)});
  // Other numbers are compared as doubles after rounding, so 2.4 selects position 2.
  cexpr_ptr rounded =
      build.op("equal", {as_double(kvu_position()), build.fn("round", {as_double(number)})});
  // An integer is numeric too, and the first matching case wins, so the integer case must come
  // before the general one.
  return build.typeswitch(
      std::move(predicate),
      {build.when(AtomicTypeRef{AtomicInteger}, whole, exact),
       build.when(Numeric{}, number, rounded),
       build.otherwise(other, build.effective_boolean_value(build.var(other)))});
}

// `step` is what the predicates were written after, if that is a step.
[[gnu::noinline]] cexpr_ptr map_step_qualifier(const core_builder& build, const CStep* step,
                                               cexpr_ptr input, cexpr_ptr predicate) {
  // An if directly under the loop, giving $kvu:dot or nothing, is the form that only_filters in
  // the optimiser recognises as never repeating an item. Changing it would lose that knowledge.
  cexpr_ptr test = build.make<CIf>(map_predicate_truth_value(build, std::move(predicate)),
                                   build.var(kvu_dot()), build.make<CEmpty>());
  // The positions of a step count nodes in document order. Any other input keeps the order it came
  // in, so (b, a)[1] selects b.
  if (step) input = in_document_order(build, std::move(input));
  // On a reverse axis the nearest node comes last in document order and must have position 1:
  // ancestor::*[1] is the innermost ancestor. Only the numbering is reversed; the items still come
  // out in document order.
  if (step && !forward_axis(step->direction)) {
    return counting_from_the_end(build, std::move(input), std::move(test));
  }
  return for_each_context_item(build, std::move(input), kvu_position(), std::move(test));
}

// Attributes are resolved apart because a default namespace does not apply to an unprefixed
// attribute name. Names on every other axis are resolved as element names.
rqname resolve_name_test(const nsenv& namespaces, axis direction, const uqname& name) {
  if (direction == axis::attribute) {
    return resolve::resolve_attr_symbol(namespaces, uattr_symbol::intern(name)).name();
  }
  return resolve::resolve_elem_symbol(namespaces, uelem_symbol::intern(name)).name();
}

// descendant-or-self::node()/rest
[[gnu::noinline]] expr_ptr below_or_at(const expr_ptr& rest, const finfo& loc) {
  const expr_ptr step = fmkexpr(Step{axis::descendant_or_self, KindTest{KindTest::node}}, loc);
  return fmkexpr(SlashPath{step, rest}, loc);
}

}  // namespace

cexpr_ptr expression_mapper::map(const core_builder&, const Slash&) const {
  throw error::query(error::Prototype_Error,
                     "Normalization for the '/' expression not implemented yet.");
}

cexpr_ptr expression_mapper::map(const core_builder& build, const DotDot&) const {
  return build.make<CStep>(axis::parent, KindTest{KindTest::node});
}

// The left side is sorted first so that the right side sees positions and a size that count
// distinct nodes in document order. The whole is sorted again because the results for different
// context nodes may overlap or interleave. Sorts that turn out to be redundant are left to
// sbdo_optim.
cexpr_ptr expression_mapper::map(const core_builder& build, const SlashPath& source) const {
  cexpr_ptr input = in_document_order(build, map_expr(source.left));
  return in_document_order(build, for_each_context_item(build, std::move(input), kvu_position(),
                                                        map_expr(source.right)));
}

// The new step is grouped with the right side: a//b becomes a/(descendant-or-self::node()/b). A
// predicate on b therefore counts afresh for each node that the new step reaches.
cexpr_ptr expression_mapper::map(const core_builder& build, const DoubleSlashPath& source) const {
  return map(build, SlashPath{source.left, below_or_at(source.right, build.loc())});
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Step& source) const {
  const auto* named = std::get_if<NameTest<uqname>>(&source.test);
  if (!named) return build.make<CStep>(source.direction, std::get<KindTest>(source.test));
  return build.make<CStep>(source.direction, NameTest<rqname>{resolve_name_test(
                                                 namespaces_, source.direction, named->name)});
}

cexpr_ptr expression_mapper::map(const core_builder&, const Filter& source) const {
  // The base is kept because the result is a loop after the first predicate. Asking the result
  // whether it is a step would make ancestor::x[p][q] count from the front for q.
  const cexpr_ptr base = map_expr(source.input);
  cexpr_ptr result = base;
  // Each predicate numbers anew what the one before has left: in x[2][1] the second loop sees a
  // single item, at position 1, and keeps it.
  for (const step_qualifier& qualifier : source.predicates) {
    result = map_step_qualifier(core_builder(qualifier.predicate), base->as<CStep>(),
                                std::move(result), map_expr(qualifier.predicate));
  }
  return result;
}

// Searches only through the kinds of node listed below; a variable inside any other kind goes
// unseen. Scopes are not followed, so a reference to an inner binding of the same name counts as
// well.
bool var_in_predicate(const uqname& variable, const cexpr_ptr& predicate) {
  check_stack();
  const cexpr& node = *predicate;
  if (const auto* reference = node.as<CVar>()) return reference->name == variable;
  bool is_found = false;
  if (node.is<CFor>() || node.is<CLet>() || node.is<CIf>() || node.is<CCall>() ||
      node.is<CSequence>() || node.is<CCast>()) {
    for_each_child(node, [&](const cexpr_ptr& child, const child_scope&) {
      is_found = is_found || var_in_predicate(variable, child);
    });
  }
  return is_found;
}

}  // namespace korvu::mapping

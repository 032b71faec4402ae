#include "evaluation/fused/comparison_shape.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvu::fused {
namespace {

using arithmetic::comparison;

// In the order of the enumeration.
constexpr std::array comparison_names = {"equal", "nequal", "lt", "gt", "le", "ge"};
// Those that have typed variants of the comparisons, which are named after them.
constexpr std::array typed_variants = {AtomicDouble,  AtomicFloat,  AtomicDecimal,
                                       AtomicInteger, AtomicInt,    AtomicString,
                                       AtomicQName,   AtomicAnyURI, AtomicBoolean};

// The expression without the calls of fn:boolean around it.
const cexpr_ptr& without_boolean(const cexpr_ptr& expression) {
  const cexpr_ptr* inner = operand_of(expression, namespaces::fn_uri, "boolean");
  return inner ? without_boolean(*inner) : expression;
}

// The condition of an untyped quantifier, without the fn:boolean around it.
const cexpr_ptr& bare_condition(const CSome& some) { return without_boolean(some.condition); }

// One side of a value comparison: the operand, cast as a string if it is untyped. Gives the
// operand.
const cexpr_ptr* value_side(const cexpr_ptr& expression) {
  const std::optional<untyped_switch> shape = as_untyped_switch(expression);
  if (!shape || !shape->otherwise.variable ||
      !is_variable(shape->otherwise.body, *shape->otherwise.variable) ||
      !is_cast_of(shape->cast, AtomicString, shape->untyped)) {
    return nullptr;
  }
  return &shape->operand;
}

// op(A', B'), where each side casts an untyped value as a string, as a value comparison is
// normalised.
std::optional<comparison_form> as_value_comparison(survey& facts, const cexpr_ptr& condition) {
  const std::optional<call_shape> call = as_call(facts, without_boolean(condition));
  std::optional<pair_rules> rules = call ? comparison_rules_of(*call) : std::nullopt;
  if (!rules || rules->promoted_to) return std::nullopt;
  const cexpr_ptr* left = value_side(call->arguments[0]);
  const cexpr_ptr* right = value_side(call->arguments[1]);
  if (!left || !right) return std::nullopt;
  rules->converts_untyped = false;
  return comparison_form{*call, *rules, {*left, false, true}, {*right, false, true}};
}

// some $a in A satisfies some $b in B satisfies op($a, $b), or some $b in B satisfies op(A, $b), or
// op(A, B), in either order. With a generic operator, the optimiser leaves these where it knows
// that no side is untyped, and a query may call the operator itself; either way, the operator
// meets the items as they are.
std::optional<comparison_form> as_operator_comparison(survey& facts, const cexpr_ptr& condition) {
  std::vector<const CSome*> loops;
  const cexpr* inner = without_boolean(condition).get();
  for (const auto* some = inner->as<CSome>(); some && !some->type && loops.size() < 2;
       some = inner->as<CSome>()) {
    loops.push_back(some);
    inner = without_boolean(some->condition).get();
  }
  const cexpr_ptr core =
      loops.empty() ? without_boolean(condition) : without_boolean(loops.back()->condition);
  const std::optional<call_shape> call = as_call(facts, core);
  std::optional<pair_rules> rules = call ? comparison_rules_of(*call) : std::nullopt;
  if (!rules) return std::nullopt;
  rules->converts_untyped = false;
  // An inner input is evaluated once for all the items of the outer one.
  if (loops.size() == 2 && facts.depends(loops[1]->input, dependence::prints)) return std::nullopt;
  // A side that is the variable of a quantifier stands for its input. Anything else runs once the
  // inputs of all the quantifiers have an item.
  std::size_t taken = 0;
  const auto side_of = [&](const cexpr_ptr& argument) -> compared_side {
    for (std::size_t i = 0; i < loops.size(); ++i) {
      if (is_variable(argument, loops[i]->variable) && facts.occurrences(loops[i]->variable) == 1) {
        ++taken;
        return {loops[i]->input, true, i == 0};
      }
    }
    return {argument, false, loops.empty()};
  };
  comparison_form compared{*call, *rules, side_of(call->arguments[0]), side_of(call->arguments[1])};
  if (taken != loops.size()) return std::nullopt;
  return compared;
}

// some $a in A satisfies some $b in B satisfies op($a', $b'), where B does not read $a, and each
// side is cast after the type of the other if it is untyped, or else neither is.
std::optional<comparison_form> as_general_comparison(survey& facts, const cexpr_ptr& expression) {
  const auto* outer = expression->as<CSome>();
  const auto* inner = outer && !outer->type ? bare_condition(*outer)->as<CSome>() : nullptr;
  if (!inner || inner->type) return std::nullopt;
  std::optional<call_shape> call = as_call(facts, bare_condition(*inner));
  std::optional<pair_rules> rules = call ? comparison_rules_of(*call) : std::nullopt;
  if (!rules) return std::nullopt;
  const cexpr_list& sides = call->arguments;
  const uqname& first = outer->variable;
  const uqname& second = inner->variable;
  // With the casts, the two sides read $a three times between them, which leaves none for B.
  std::size_t reads = 3;
  if (!rules->promoted_to && is_cast_after(sides[0], first, second) &&
      is_cast_after(sides[1], second, first)) {
    rules->converts_untyped = true;
  } else if (is_variable(sides[0], first) && is_variable(sides[1], second)) {
    // Where the optimiser knows that neither side is untyped, it leaves out the casts.
    rules->converts_untyped = false;
    reads = 1;
  } else {
    return std::nullopt;
  }
  if (facts.occurrences(first) != reads || facts.depends(inner->input, dependence::prints)) {
    return std::nullopt;
  }
  return comparison_form{
      std::move(*call), *rules, {outer->input, true, true}, {inner->input, true, false}};
}

}  // namespace

// One side of a general comparison: $own, cast after the type of $other if it is untyped. Where
// that suggests no cast, the result is the untyped value under either of its names.
bool is_cast_after(const cexpr_ptr& expression, const uqname& own, const uqname& other) {
  const std::optional<untyped_switch> outer = as_untyped_switch(expression);
  if (!outer || !is_variable(outer->operand, own) || outer->otherwise.variable ||
      !is_variable(outer->otherwise.body, own) || outer->untyped == other) {
    return false;
  }
  const auto* inner = outer->cast->as<CTypeswitch>();
  if (!inner || !is_variable(inner->operand, other) || inner->cases.size() != 4) return false;
  const auto& cases = inner->cases;
  const uqname& untyped = outer->untyped;
  return std::none_of(cases.begin(), cases.end(), [](const auto& each) { return each.variable; }) &&
         is_case_for(cases[0], AtomicUntyped) && is_cast_of(cases[0].body, AtomicString, untyped) &&
         is_case_for(cases[1], AtomicString) && is_cast_of(cases[1].body, AtomicString, untyped) &&
         is_case_for_numbers(cases[2]) && is_cast_of(cases[2].body, AtomicDouble, untyped) &&
         !cases[3].test.type &&
         (is_variable(cases[3].body, untyped) || is_variable(cases[3].body, own));
}

std::optional<pair_rules> comparison_rules_of(const call_shape& call) {
  const rqname& name = call.source.name;
  if (call.arguments.size() != 2 || name.uri.text != namespaces::op_uri || name.uri.is_wildcard) {
    return std::nullopt;
  }
  // Every call that the linker meets is asked, so the names are found in one table.
  static const std::unordered_map<std::string, pair_rules> operators = [] {
    std::unordered_map<std::string, pair_rules> named;
    for (std::size_t i = 0; i < comparison_names.size(); ++i) {
      const auto which = static_cast<comparison>(i);
      named.emplace(comparison_names[i], pair_rules{which});
      for (const atomic_type type : typed_variants) {
        named.emplace(std::string(datatypes::local_name_of(type)) + "-" + comparison_names[i],
                      pair_rules{which, type, false});
      }
    }
    return named;
  }();
  const auto found = operators.find(name.local);
  if (found == operators.end()) return std::nullopt;
  return found->second;
}

std::optional<untyped_switch> as_untyped_switch(const cexpr_ptr& expression) {
  const auto* choice = expression->as<CTypeswitch>();
  if (!choice || choice->cases.size() != 2) return std::nullopt;
  const case_clause<cexpr_ptr>& first = choice->cases[0];
  if (!is_case_for(first, AtomicUntyped) || !first.variable || choice->cases[1].test.type) {
    return std::nullopt;
  }
  return untyped_switch{choice->operand, *first.variable, first.body, choice->cases[1]};
}

}  // namespace korvu::fused

namespace korvu::fused {

std::optional<comparison_form> as_comparison(survey& facts, const cexpr_ptr& condition) {
  if (auto general = as_general_comparison(facts, without_boolean(condition))) return general;
  if (std::optional<comparison_form> value = as_value_comparison(facts, condition)) return value;
  return as_operator_comparison(facts, condition);
}

}  // namespace korvu::fused

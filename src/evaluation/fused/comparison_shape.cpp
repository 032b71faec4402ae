#include "evaluation/fused/comparison_shape.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace korvu::fused {
namespace {

using arithmetic::comparison;

// In the order of the enumeration.
constexpr std::array comparison_names = {"equal", "nequal", "lt", "gt", "le", "ge"};
// Those that have typed variants of the comparisons, which are named after them.
constexpr std::array typed_variants = {AtomicDouble,  AtomicFloat,  AtomicDecimal,
                                       AtomicInteger, AtomicInt,    AtomicString,
                                       AtomicQName,   AtomicAnyURI, AtomicBoolean};

// The condition of an untyped quantifier, without the fn:boolean around it.
const cexpr_ptr& bare_condition(const CSome& some) {
  const cexpr_ptr* inner = operand_of(some.condition, namespaces::fn_uri, "boolean");
  return inner ? *inner : some.condition;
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
  for (std::size_t i = 0; i < comparison_names.size(); ++i) {
    const auto which = static_cast<comparison>(i);
    if (name.local == comparison_names[i]) return pair_rules{which};
    for (const atomic_type type : typed_variants) {
      if (name.local == std::string(datatypes::local_name_of(type)) + "-" + comparison_names[i]) {
        return pair_rules{which, type, false};
      }
    }
  }
  return std::nullopt;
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

std::optional<general_comparison> as_general_comparison(survey& facts,
                                                        const cexpr_ptr& expression) {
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
  return general_comparison{std::move(*call), *rules, outer->input, inner->input};
}

}  // namespace korvu::fused

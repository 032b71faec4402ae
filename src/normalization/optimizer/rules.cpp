// The rules that fold boolean literals, and the two lists of rules.
#include "normalization/optimizer/rules.hpp"

#include <array>
#include <optional>

#include "normalization/optimizer/typed_rules.hpp"

namespace korvu::optim {
namespace {

// Nothing is converted: the integer literal 1 gives an empty result, not true. Callers must keep
// "unknown" apart from "false", since the optional tests as true when it holds false.
std::optional<bool> constant_truth(const cexpr_ptr& expression) {
  const auto* literal = expression->as<CLiteral>();
  if (!literal || literal->value.type() != AtomicBoolean) return std::nullopt;
  return literal->value.get<AtomicBoolean>();
}

// The condition is a literal, so dropping it loses no evaluation, and the rule need not ask
// `may_drop_operands`. The chosen branch is returned as it is, not rebuilt.
cexpr_ptr if_optim(const rule_context&, const cexpr& node) {
  const auto* choice = node.as<CIf>();
  const auto truth = choice ? constant_truth(choice->condition) : std::nullopt;
  if (!truth) return nullptr;
  return *truth ? choice->then_branch : choice->else_branch;
}

cexpr_ptr not_value_optim(const rule_context&, const cexpr& node) {
  const cexpr_list* operands = arguments_of(node, namespaces::fn_uri, "not", 1);
  const auto truth = operands ? constant_truth(operands->front()) : std::nullopt;
  return truth ? boolean_literal(node, !*truth) : nullptr;
}

// One operand that is `decisive` decides: false for "and", true for "or".
cexpr_ptr fold_connective(const rule_context& context, const cexpr& node, std::string_view name,
                          bool decisive) {
  // Even a decisive literal removes the other operand, as in `$x and false`, so nothing folds
  // while an operand has an effect that must take place.
  const cexpr_list* operands = arguments_of(node, namespaces::op_uri, name, 2);
  if (!operands || !context.may_drop_operands) return nullptr;
  const auto left = constant_truth(operands->front());
  const auto right = constant_truth(operands->back());
  // An unknown operand is an empty optional, which equals neither true nor false. For "and",
  // unknown with false folds to false, true with true passes this test and folds to true below,
  // and true with unknown stays.
  if (left == decisive || right == decisive) return boolean_literal(node, decisive);
  return left && right ? boolean_literal(node, !decisive) : nullptr;
}

cexpr_ptr and_value_optim(const rule_context& context, const cexpr& node) {
  return fold_connective(context, node, "and", false);
}

cexpr_ptr or_value_optim(const rule_context& context, const cexpr& node) {
  return fold_connective(context, node, "or", true);
}

// An operation on types can refuse them (an interleave, a type that is not deterministic). That is
// no fault of the query, which then runs as it stands.
template <optim_rule Rule>
cexpr_ptr unless_refused(const rule_context& context, const cexpr& node) {
  // Only a query error means that the rule does not apply. Any other exception goes on to the
  // caller.
  try {
    return Rule(context, node);
  } catch (const error::query&) {
    return nullptr;
  }
}

}  // namespace

std::span<const optim_rule> untyped_rule_list() {
  static constexpr std::array<optim_rule, 4> rules{if_optim, not_value_optim, and_value_optim,
                                                   or_value_optim};
  return rules;
}

std::span<const optim_rule> typed_rule_list() {
  // The order counts: `for_type_optim` comes before `for_typedec_optim`, so a typed loop over one
  // item becomes an undeclared let in one step. The array is static because the returned span only
  // points to it.
  static constexpr auto rules = std::to_array<optim_rule>({
      if_optim,
      unless_refused<typeswitch_optim>,
      unless_refused<for_type_optim>,
      unless_refused<some_type_optim>,
      unless_refused<fun_type_optim>,
      unless_refused<fn_data_type_optim>,
      unless_refused<fn_boolean_type_optim>,
      unless_refused<empty_type_optim>,
      not_value_optim,
      and_value_optim,
      or_value_optim,
      for_typedec_optim,
      let_typedec_optim,
  });
  return rules;
}

cexpr_ptr boolean_literal(const cexpr& node, bool value) {
  return rebuild(node, CLiteral{atomic_value::build<AtomicBoolean>(value)});
}

}  // namespace korvu::optim

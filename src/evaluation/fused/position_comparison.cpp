#include "evaluation/fused/position_comparison.hpp"

#include "evaluation/fused/comparison_shape.hpp"

namespace korvu::fused {
namespace {

using arithmetic::comparison;

// $kvu:position, atomised, or cast as a value comparison casts an untyped operand. A position is
// never untyped, so none of these changes it.
bool is_position(const cexpr_ptr& expression) {
  if (is_variable(expression, kvu_position())) return true;
  if (const cexpr_ptr* atomised = operand_of(expression, namespaces::fn_uri, "data")) {
    return is_variable(*atomised, kvu_position());
  }
  const std::optional<untyped_switch> cast = as_untyped_switch(expression);
  return cast && cast->otherwise.variable &&
         is_variable(cast->otherwise.body, *cast->otherwise.variable) && is_position(cast->operand);
}

comparison mirrored(comparison which) {
  switch (which) {
    case comparison::lt: return comparison::gt;
    case comparison::gt: return comparison::lt;
    case comparison::le: return comparison::ge;
    case comparison::ge: return comparison::le;
    default: return which;
  }
}

// The operator and the two sides, of a general comparison or of a single call.
std::optional<position_comparison> with_sides(comparison which, const cexpr_ptr& left,
                                              const cexpr_ptr& right) {
  if (is_position(left)) return position_comparison{which, right};
  if (is_position(right)) return position_comparison{mirrored(which), left};
  return std::nullopt;
}

std::optional<position_comparison> as_single_call(survey& facts, const cexpr_ptr& test) {
  const auto call = as_call(facts, test);
  const std::optional<pair_rules> rules = call ? comparison_rules_of(*call) : std::nullopt;
  if (!rules) return std::nullopt;
  return with_sides(rules->which, call->arguments[0], call->arguments[1]);
}

// some $v in B satisfies op(position, $v): a general comparison whose other side is the position
// alone, as the optimiser leaves it once it knows that neither side is untyped.
std::optional<position_comparison> as_some_number(survey& facts, const cexpr_ptr& test) {
  const auto* some = test->as<CSome>();
  if (!some || some->type || facts.occurrences(some->variable) != 1) return std::nullopt;
  const cexpr_ptr* truth = operand_of(some->condition, namespaces::fn_uri, "boolean");
  std::optional<position_comparison> found =
      as_single_call(facts, truth ? *truth : some->condition);
  if (!found || !is_variable(found->bound, some->variable)) return std::nullopt;
  found->bound = some->input;
  return found;
}

}  // namespace

std::optional<position_comparison> as_position_comparison(survey& facts, const cexpr_ptr& test) {
  std::optional<position_comparison> found;
  if (const auto general = as_general_comparison(facts, test)) {
    found = with_sides(general->rules.which, general->left, general->right);
  } else if (!(found = as_some_number(facts, test))) {
    found = as_single_call(facts, test);
  }
  constexpr std::uint8_t varies =
      dependence::on_dot | dependence::on_position | dependence::on_sequence | dependence::prints;
  if (!found || facts.depends(found->bound, varies)) return std::nullopt;
  return found;
}

}  // namespace korvu::fused

/*
 * Matches a test against one pattern: empty guards around a node-before or node-after call.
 * as_empty_guard peels off one guard; as_order_bound repeats that down to the call, puts each
 * guarded operand back in place of its variable and checks that exactly one side is the context
 * item. A failed check gives nullopt.
 */
#include "evaluation/fused/order_bound.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "evaluation/fused/shapes.hpp"

namespace korvu::fused {
namespace {

// typeswitch (E) case as empty return () default $v return B, which a node comparison puts around
// each operand.
struct empty_guard {
  // References into the tree under test, valid only while it lives; as_order_bound copies out the
  // one pointer that it returns.
  const cexpr_ptr& operand;
  const uqname& variable;
  const cexpr_ptr& body;
};

std::optional<empty_guard> as_empty_guard(const cexpr_ptr& expression) {
  const auto* choice = expression->as<CTypeswitch>();
  if (!choice || choice->cases.size() != 2) return std::nullopt;
  const auto& [if_empty, otherwise] = std::tie(choice->cases[0], choice->cases[1]);
  if (!if_empty.test.type || !std::holds_alternative<Empty>(if_empty.test.type->kind) ||
      !if_empty.body->as<CEmpty>() || otherwise.test.type || !otherwise.variable) {
    return std::nullopt;
  }
  return empty_guard{choice->operand, *otherwise.variable, otherwise.body};
}

}  // namespace

std::optional<order_bound> as_order_bound(survey& facts, const cexpr_ptr& test) {
  std::vector<empty_guard> guards;
  const cexpr_ptr* body = &test;
  while (std::optional<empty_guard> guard = as_empty_guard(*body)) {
    body = &guard->body;
    guards.push_back(*guard);
  }
  const std::optional<call_shape> call = as_call(facts, *body);
  if (!call || call->arguments.size() != 2 || facts.definition_of(call->source)) {
    return std::nullopt;
  }
  const rqname& name = call->source.name;
  const bool is_after = name.is(namespaces::op_uri, "node-after");
  if (!is_after && !name.is(namespaces::op_uri, "node-before")) return std::nullopt;
  // Each guard binds one of the operands, which nothing else reads.
  std::array<const cexpr_ptr*, 2> operands = {&call->arguments[0], &call->arguments[1]};
  for (const empty_guard& guard : guards) {
    const auto by_guard = std::find_if(operands.begin(), operands.end(), [&](const cexpr_ptr* at) {
      return is_variable(*at, guard.variable);
    });
    // Where a guard's variable is not an operand, or is read a second time, putting the guarded
    // operand in its place would change the meaning.
    if (by_guard == operands.end() || facts.occurrences(guard.variable) != 1) return std::nullopt;
    *by_guard = &guard.operand;
  }
  const bool item_left = is_variable(*operands[0], kvu_dot());
  // Equal answers mean that neither side is the item, or that both are.
  if (item_left == is_variable(*operands[1], kvu_dot())) return std::nullopt;
  const cexpr_ptr& bound = *operands[item_left ? 1 : 0];
  constexpr std::uint8_t effects = dependence::on_dot | dependence::on_position |
                                   dependence::on_last | dependence::prints |
                                   dependence::constructs;
  if (facts.depends(bound, effects)) return std::nullopt;
  // `. >> $x` compares true with true and keeps what follows $x; `$x >> .` compares true with
  // false and keeps what precedes it.
  return order_bound{bound, is_after == item_left};
}

}  // namespace korvu::fused

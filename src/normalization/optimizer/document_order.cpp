#include "normalization/optimizer/document_order.hpp"

#include <utility>

#include "normalization/optimizer/rules.hpp"

namespace korvu::optim {
namespace {

bool removes_duplicates(const cexpr& node) {
  return arguments_of(node, namespaces::kvu_uri, "distinct-docorder", 1) != nullptr;
}

// Null unless the node sorts into document order.
const cexpr_ptr* sorted_operand(const cexpr& node) {
  const bool sorts =
      removes_duplicates(node) || arguments_of(node, namespaces::kvu_uri, "docorder", 1);
  return sorts ? &node.as<CCall>()->arguments.front() : nullptr;
}

// Running the body in another order, or twice for one node, must only permute and repeat the
// result. Duplicates that a loop has made are removed all the same: they would multiply the work at
// every further step.
bool can_loop_unsorted(const facts& input, const facts& body) {
  return input.nodes == novelty::settled && !input.may_repeat && body.acts == effect::none &&
         body.nodes == novelty::settled;
}

}  // namespace

bool child_ignores_order(const cexpr& parent, bool is_first_child, bool parent_ignores_order) {
  if (removes_duplicates(parent)) return true;
  if (!parent_ignores_order) return false;
  if (parent.is<CSequence>() || parent.is<CUnordered>() || sorted_operand(parent)) return true;
  return !is_first_child && (parent.is<CLet>() || parent.is<CFor>() || parent.is<CForTuple>() ||
                             parent.is<CIf>() || parent.is<CTypeswitch>());
}

cexpr_ptr sbdo_optim(const cexpr_ptr& node, std::span<const facts> children) {
  if (const cexpr_ptr* operand = sorted_operand(*node)) {
    // Sorting is a use of the nodes, and may be the first.
    return children[0].nodes == novelty::settled ? *operand : node;
  }
  const auto* loop = node->as<CFor>();
  if (!loop || loop->position || !can_loop_unsorted(children[0], children[1])) return node;
  const cexpr_ptr* operand = sorted_operand(*loop->input);
  if (!operand) return node;
  CFor unsorted = *loop;
  unsorted.input = *operand;
  return rebuild(*node, std::move(unsorted));
}

}  // namespace korvu::optim

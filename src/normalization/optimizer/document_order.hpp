// Removes the calls that sort nodes into document order where an enclosing call sorts them anyway.
//
// A call goes only if its result does nothing but flow into a kvu:distinct-docorder: no position,
// size, count or constructor may see it on the way. Below a sort or a kvu:docorder, duplicates and
// the order of ties are seen, so those do not count as enclosing calls.
#pragma once

#include <span>

#include "normalization/optimizer/facts.hpp"

namespace korvu::optim {

// Whether the order and the duplicates of a child's value make no difference.
bool child_ignores_order(const cexpr& parent, bool is_first_child, bool parent_ignores_order);

// For a node whose order and duplicates make no difference: the node without its own call, or a
// loop without the call around its input. Returns the node itself if there is none to remove.
cexpr_ptr sbdo_optim(const cexpr_ptr& node, std::span<const facts> children);

}  // namespace korvu::optim

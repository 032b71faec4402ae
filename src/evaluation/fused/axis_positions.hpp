// The nodes of an axis that goes deep, from many contexts in one tree, found by their position
// without listing the axis of each context.
//
// Loops over nested contexts list each ancestor or descendant once for every context below or
// above it, which costs the square of the depth. Here one pass over what the axes reach counts the
// nodes that pass the filter, and a position is then found by a binary search:
// - among the descendants, by the count of passing entries before each entry of the contexts'
//   subtrees, kept for the outermost subtrees only;
// - among the ancestors, by the count of passing nodes from the root down to each node. The
//   ancestor of a node whose count is c is the last passing node before it with the count c: a
//   passing node after that ancestor and before the node lies below the ancestor, and counts more.
// Kept for the whole tree, the counts make the size and each position of one context a binary
// search too, for the loops that take the step from one context at a time. For those loops alone,
// the children that pass are kept too, those of each parent together.
// Where many contexts share ancestors or descendants, the runs of positions that a predicate keeps
// overlap, and the nodes that an earlier run has given are passed over: among the descendants by
// the ranges of entries given, among the ancestors by the count down to which the chain above each
// node given has been given too.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "datamodel/node_filter.hpp"
#include "foundations/function_ref.hpp"

namespace korvu::fused {

class axis_positions {
 public:
  // Null where the axis does not go deep, or where the tree has deleted nodes, which the axes
  // pass over or fail on.
  static std::unique_ptr<axis_positions> of(axis direction, const tree& owner,
                                            const node_filter& filter,
                                            std::span<const node_index> contexts);
  // For any context of the tree, from one pass over it, so that they can outlive a run of the step
  // and serve the runs from one context at a time. Those ask for size and at alone. The child axis
  // has these too.
  static std::unique_ptr<axis_positions> of_tree(axis direction, const tree& owner,
                                                 const node_filter& filter);
  virtual ~axis_positions() = default;

  // For one of the contexts given.
  virtual std::size_t size(node_index context) const = 0;
  // By the index in the axis's order: nearest first for ancestors, else in document order.
  virtual node_index at(node_index context, std::size_t index) const = 0;
  // Visits the nodes from index `first` to `last`, in the axis's order, less most of those that
  // an earlier call visited, so that the calls together cost about as much as the nodes that
  // pass. The rest of what an earlier call visited is one's own self.
  virtual void visit_new(node_index context, std::size_t first, std::size_t last,
                         function_ref<void(node_index)> visit) = 0;
};

}  // namespace korvu::fused

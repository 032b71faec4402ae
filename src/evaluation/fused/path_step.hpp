// One step of a path, with its predicates, taken from many nodes of one tree at once.
//
// The step finds what loops over the context nodes would find, in their order, less the repeats.
// Keeping that order makes predicates fail on the node on which the loops would fail. Where
// positions do not matter, no node is examined for more than one context, so the time is linear in
// the tree however the contexts nest. Where the nodes that the first predicate keeps follow from
// their positions and the size, an ancestor or descendant step finds them without listing the axis
// of each context (`axis_positions.hpp`), and so does one taken from a single context where the
// predicate needs the size, with counts that the step keeps; other steps stop the axis after the
// last that can pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "datamodel/node_filter.hpp"
#include "evaluation/fused/axis_positions.hpp"
#include "evaluation/fused/predicate.hpp"

namespace korvu::fused {

using index_list = std::vector<node_index>;

// The counts of a step's axis in the last tree from which runs took it one context at a time, made
// once those runs have walked as many nodes as the tree has. A tree is known by its address and its
// document, which no other tree shares while it lives. A predicate may run the same step again, on
// another tree, and so replace the counts while a run reads them: each run holds the counts that it
// reads, which are never changed once made.
struct kept_positions {
  const tree* owner = nullptr;
  docid document = unplaced;
  std::size_t walked = 0;  // by the runs in that tree, before the counts were made
  std::shared_ptr<const axis_positions> positions = nullptr;
};

inline constexpr std::size_t all_of_them = SIZE_MAX;

struct path_step {
  axis direction = axis::self;
  node_filter filter = {};
  // In place of all else, an expression that gives nodes of the context's tree, such as (a | b).
  std::optional<linker::binder> expression = {};
  std::vector<predicate> predicates = {};
  bool is_sorted = false;  // each context's nodes come in document order, not in that of the axis
  // A child step that is taken from the descendants of each context too: the "//" in a//b.
  bool from_descendants = false;
  bool order_matters = false;  // this step or a later one can fail
  std::shared_ptr<kept_positions> kept = std::make_shared<kept_positions>();

  bool can_fail() const { return expression || !predicates.empty(); }

  // Appends to `found`, which has only the nodes of finished contexts when a predicate fails. It
  // may stop once it has `enough` nodes.
  void apply(frame variables, const tree& owner, const index_list& contexts, index_list& found,
             std::size_t enough) const;
};

// Removes all but the first appearance of each node.
void remove_repeats(index_list& nodes);

}  // namespace korvu::fused

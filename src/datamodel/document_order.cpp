/*
 * Puts the nodes from `start` onwards into document order, and can drop repeats; what stands
 * before `start` is left alone. One pass over the ids first tells how the nodes are arranged, so
 * that nodes already in order are neither edited nor sorted.
 */
#include "datamodel/document_order.hpp"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <vector>

namespace korvu::datamodel {
namespace {

enum class arrangement { ascending, ascending_with_repeats, unsorted };

nodeid id_of(const item& held) { return held.get_node().id(); }

arrangement arrangement_of(std::span<const item> nodes) {
  arrangement found = arrangement::ascending;
  if (nodes.size() < 2) return found;
  nodeid previous = id_of(nodes.front());
  for (const item& next : nodes.subspan(1)) {
    const nodeid current = id_of(next);
    // The first descent ends the pass, so `unsorted` says nothing about repeats: 1, 3, 3 is
    // ascending with repeats, but 3, 3, 1 is just unsorted.
    if (current < previous) return arrangement::unsorted;
    if (current == previous) found = arrangement::ascending_with_repeats;
    previous = current;
  }
  return found;
}

void sort_nodes(std::span<item> nodes) {
  struct key {
    docid document;
    node_index preorder;
    std::uint32_t position;

    // Compares the members in the order of their declaration, so `position` only decides between
    // keys of the same node.
    auto operator<=>(const key&) const = default;
  };
  std::vector<key> keys;
  keys.reserve(nodes.size());
  for (const item& each : nodes) {
    const nodeid id = id_of(each);
    keys.push_back({id.document, id.preorder, static_cast<std::uint32_t>(keys.size())});
  }
  // Merging suits the usual input, a few long runs that are each in order.
  std::stable_sort(keys.begin(), keys.end());

  // The items are moved out first, because writing ranks in place would overwrite items that later
  // keys still refer to.
  std::vector<item> unsorted(std::make_move_iterator(nodes.begin()),
                             std::make_move_iterator(nodes.end()));
  for (std::size_t rank = 0; rank < keys.size(); ++rank) {
    nodes[rank] = std::move(unsorted[keys[rank].position]);
  }
}

}  // namespace

void sort_in_document_order(sequence& nodes, std::size_t start) {
  if (arrangement_of(nodes.from(start)) == arrangement::unsorted) {
    sort_nodes(nodes.edit().subspan(start));
  }
}

void sort_distinct_in_document_order(sequence& nodes, std::size_t start) {
  const arrangement found = arrangement_of(nodes.from(start));
  if (found == arrangement::ascending) return;
  const std::span<item> items = nodes.edit().subspan(start);
  if (found == arrangement::unsorted) sort_nodes(items);
  // This drops only neighbours that are equal, so the nodes must be in order by now.
  const auto end = std::unique(items.begin(), items.end(),
                               [](const item& a, const item& b) { return id_of(a) == id_of(b); });
  nodes.truncate(start + (end - items.begin()));
}

}  // namespace korvu::datamodel

// The axes, as scans over the entries of a tree.
//
// A visitor receives the index of each node that passes the filter, in the order of the axis. It
// returns nothing, or else false to stop the scan. A scan returns whether it ran to its end.
// No axis leads to a deleted node: it is passed over among children, and is an error elsewhere.
#pragma once

#include <type_traits>

#include "datamodel/node_filter.hpp"
#include "datamodel/sequence.hpp"

namespace korvu::datamodel {

namespace detail {

template <typename Visitor>
bool goes_on(Visitor& visit, node_index node) {
  if constexpr (std::is_void_v<std::invoke_result_t<Visitor&, node_index>>) {
    visit(node);
    return true;
  } else {
    return visit(node);
  }
}

[[noreturn]] void throw_namespace_axis();

}  // namespace detail

template <typename Visitor>
bool self_axis(place start, const node_filter& filter, Visitor&& visit) {
  start.owner.require_alive(start.index);
  return !filter.passes(start.owner, start.index) || detail::goes_on(visit, start.index);
}

template <typename Visitor>
bool child_axis(place start, const node_filter& filter, Visitor&& visit) {
  if (!start.entry().is_container()) return true;
  const tree& owner = start.owner;
  owner.require_alive(start.index);
  const node_index end = start.entry().subtree_end;
  for (node_index child = start.entry().first_child; child < end;) {
    if (owner.is_deleted(child)) [[unlikely]] {
      child = owner.skip_deleted(child);
      continue;
    }
    if (filter.passes(owner, child) && !detail::goes_on(visit, child)) return false;
    child = owner.after(child);
  }
  return true;
}

template <typename Visitor>
bool attribute_axis(place start, const node_filter& filter, Visitor&& visit) {
  if (start.entry().kind != ElementNode) return true;
  const tree& owner = start.owner;
  owner.require_alive(start.index);
  const node_index end = start.entry().first_child;
  for (node_index node = start.index + 1; node < end; ++node) {
    const bool wanted =
        filter.passes(owner, node) && owner[node].kind == AttributeNode && !owner.is_deleted(node);
    if (wanted && !detail::goes_on(visit, node)) return false;
  }
  return true;
}

// The part of a descendant axis that lies among the entries from `begin` up to `end`.
template <typename Visitor>
bool scan_descendants(const tree& owner, node_index begin, node_index end,
                      const node_filter& filter, Visitor&& visit) {
  for (node_index node = begin; node < end; ++node) {
    const bool wanted =
        filter.passes(owner, node) && !owner.is_deleted(node) && !owner.is_attached(node);
    if (wanted && !detail::goes_on(visit, node)) return false;
  }
  return true;
}

template <typename Visitor>
bool descendant_axis(place start, const node_filter& filter, Visitor&& visit) {
  const tree_entry& entry = start.entry();
  if (!entry.is_container()) return true;
  start.owner.require_alive(start.index);
  return scan_descendants(start.owner, entry.first_child, entry.subtree_end, filter, visit);
}

template <typename Visitor>
bool parent_axis(place start, const node_filter& filter, Visitor&& visit) {
  const node_index parent = start.entry().parent;
  return parent == no_parent || self_axis({start.owner, parent}, filter, visit);
}

// Nearest first.
template <typename Visitor>
bool ancestor_axis(place start, const node_filter& filter, Visitor&& visit) {
  for (node_index node = start.entry().parent; node != no_parent; node = start.owner[node].parent) {
    if (!self_axis({start.owner, node}, filter, visit)) return false;
  }
  return true;
}

template <typename Visitor>
bool visit_axis(axis direction, place start, const node_filter& filter, Visitor&& visit) {
  switch (direction) {
    case axis::ancestor: return ancestor_axis(start, filter, visit);
    case axis::ancestor_or_self:
      return self_axis(start, filter, visit) && ancestor_axis(start, filter, visit);
    case axis::attribute: return attribute_axis(start, filter, visit);
    case axis::child: return child_axis(start, filter, visit);
    case axis::descendant: return descendant_axis(start, filter, visit);
    case axis::descendant_or_self:
      return self_axis(start, filter, visit) && descendant_axis(start, filter, visit);
    case axis::parent: return parent_axis(start, filter, visit);
    case axis::self: return self_axis(start, filter, visit);
    case axis::namespace_: break;
  }
  detail::throw_namespace_axis();
}

// Appends the nodes of one step to `out`.
void append_step(axis direction, const node& start, const node_filter& filter, sequence& out);

}  // namespace korvu::datamodel

/*
 * Compares items by content for equality, and by document order or value for ordering. item_eq
 * sends two nodes to node_eq, which checks leaves directly and walks documents and elements in
 * step. value_eq and is_nan rest on item_eq, while item_compare and item_order share node_compare.
 */
#include "datamodel/equality.hpp"

#include <algorithm>

#include "datamodel/draft.hpp"
#include "datamodel/subtree_walk.hpp"
#include "foundations/error.hpp"
#include "foundations/values/comparisons.hpp"

namespace korvu::datamodel {
namespace {

bool same_leaf(place a, place b) {
  const tree_entry& first = a.entry();
  const tree_entry& second = b.entry();
  const bool is_named = first.kind != TextNode && first.kind != CommentNode;
  return first.kind == second.kind && (!is_named || first.name == second.name) &&
         a.owner.nodes().text_of(first) == b.owner.nodes().text_of(second);
}

// The namespace nodes and attributes, pair by pair in their stored order.
bool same_attached(place a, place b) {
  const node_index end_a = a.entry().first_child;
  const node_index end_b = b.entry().first_child;
  // Each index starts on its element, so the + 1 steps to the first attached entry. With two
  // attributes against one, the second round finds only in_b at its end and returns false.
  for (node_index in_a = a.index, in_b = b.index;;) {
    in_a = a.owner.next_alive(in_a + 1, end_a);
    in_b = b.owner.next_alive(in_b + 1, end_b);
    if (in_a == end_a || in_b == end_b) return in_a == end_a && in_b == end_b;
    if (!same_leaf({a.owner, in_a}, {b.owner, in_b})) return false;
  }
}

bool same_stored_value(place a, place b) {
  const auto first = a.owner.stored_value(a.index);
  const auto second = b.owner.stored_value(b.index);
  return std::equal(first.begin(), first.end(), second.begin(), second.end());
}

// Compares everything but the children.
bool same_node(place a, place b) {
  if (a.entry().kind != b.entry().kind) return false;
  if (a.entry().kind == DocumentNode) return a.owner.uri() == b.owner.uri();
  if (a.entry().kind != ElementNode) return same_leaf(a, b);
  // Asking only `a` for children is enough: if just one side has them, the walks in same_subtree
  // part at the next step, one entering a child while the other leaves.
  return a.entry().name == b.entry().name && same_attached(a, b) &&
         (a.owner.has_children(a.index) || same_stored_value(a, b));
}

bool same_subtree(place a, place b) {
  if (&a.owner == &b.owner && a.index == b.index) return true;
  subtree_walk first(a);
  subtree_walk second(b);
  while (first.advance() && second.advance()) {
    if (first.is_leaving() != second.is_leaving()) return false;
    if (!first.is_leaving() && !same_node(first.current(), second.current())) return false;
  }
  return true;
}

bool node_eq(const node& a, const node& b) {
  const node_kind kind = a.kind();
  if (kind != b.kind()) return false;
  if (kind != DocumentNode && kind != ElementNode) {
    // A pending draft is read through a sketch, so comparing gives it no place. The temporaries
    // keep both trees alive until same_leaf returns.
    return same_leaf(readable(a).locate(), readable(b).locate());
  }
  const place first = a.clean();
  return same_subtree(first, b.clean());
}

}  // namespace

// A node and an atomic value are unequal without an error, but a tuple against anything except a
// node throws in get_atomic().
bool item_eq(const item& a, const item& b) {
  if (a.is_node() != b.is_node()) return false;
  return a.is_node() ? node_eq(a.get_node(), b.get_node()) : a.get_atomic() == b.get_atomic();
}

bool value_eq(std::span<const item> a, std::span<const item> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), item_eq);
}

// The type test comes first, so a tuple never reaches item_eq, which would throw.
bool is_nan(const item& tested) {
  return (tested.is(AtomicDouble) || tested.is(AtomicFloat)) && !item_eq(tested, tested);
}

int item_compare(const item& a, const item& b) {
  if (a.is_node() != b.is_node()) {
    throw error::query(error::Parameter_Mismatch, "Comparison between a value and a node");
  }
  if (!a.is_node()) return datatypes::atomic_value_compare(a.get_atomic(), b.get_atomic());
  const std::strong_ordering order = node_compare(a.get_node(), b.get_node());
  return (order > 0) - (order < 0);
}

std::partial_ordering item_order(const item& a, const item& b) {
  // With unordered, <= 0 and >= 0 are both false, so a mixed pair fails either test instead of
  // throwing.
  if (a.is_node() != b.is_node()) return std::partial_ordering::unordered;
  if (a.is_node()) return node_compare(a.get_node(), b.get_node());
  return a.get_atomic() <=> b.get_atomic();
}

}  // namespace korvu::datamodel

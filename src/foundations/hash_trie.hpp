// A persistent map: binding a key gives a new map, which shares all but one path with the old one.
//
// The entries form a digital search tree steered by the bits of their key's hash, so binding and
// looking up take time logarithmic in the number of keys, and a map that was bound from stays as
// it was. A newer entry for a key takes the place of the older one in the new map. An entry is
// small and cheap to copy (a pointer, or a `ref`), and `KeyOf{}(entry)` gives its key.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "foundations/ref.hpp"

namespace korvu {

template <typename Entry, typename KeyOf>
class hash_trie {
 public:
  using key_type = std::remove_cvref_t<decltype(KeyOf{}(std::declval<const Entry&>()))>;

  [[nodiscard]] hash_trie bind(const Entry& entry) const {
    hash_trie bound;
    bound.root_ = insert(root_, entry, route_of(KeyOf{}(entry)));
    return bound;
  }

  // Null when the key is not bound.
  const Entry* find(const key_type& key) const {
    std::size_t route = route_of(key);
    for (const branch* at = root_.get(); at; route = std::rotr(route, 1)) {
      if (KeyOf{}(at->entry) == key) return &at->entry;
      at = at->children[route & 1].get();
    }
    return nullptr;
  }

  // Calls visit(entry) for each key's entry, in no particular order.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    visit_all(root_.get(), visit);
  }

 private:
  struct branch;
  using tree = ref<const branch>;

  struct branch : ref_counted {
    explicit branch(Entry bound) : entry(std::move(bound)) {}

    Entry entry;
    std::array<tree, 2> children;
  };

  static std::size_t route_of(const key_type& key) { return std::hash<key_type>{}(key); }

  // Copies the branches on the way to the entry's place.
  static tree insert(const tree& root, const Entry& entry, std::size_t route) {
    if (!root) return make_ref<const branch>(entry);
    const auto copy = make_ref<branch>(*root);
    if (KeyOf{}(root->entry) == KeyOf{}(entry)) {
      copy->entry = entry;
    } else {
      tree& child = copy->children[route & 1];
      child = insert(child, entry, std::rotr(route, 1));
    }
    return copy;
  }

  template <typename Visit>
  static void visit_all(const branch* at, Visit& visit) {
    if (!at) return;
    visit(at->entry);
    for (const tree& child : at->children) visit_all(child.get(), visit);
  }

  tree root_;
};

}  // namespace korvu

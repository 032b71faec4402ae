// A persistent map: binding a key gives a new map, which shares all but one path with the old one.
//
// The entries form a digital search tree steered by the digits of their key's hash, five bits at a
// time, so binding and looking up take time logarithmic in the number of keys, and a map that was
// bound from stays as it was. A branch holds one entry and only the children that it has, in one
// allocation: a bitmap says which of the 32 digits lead somewhere, and the children follow the
// branch in the order of their digits. A wide branch keeps the path short, and binding copies
// only the path, a few branches for tens of thousands of keys. A newer entry for a key takes the
// place of the older one in the new map. An entry is small and cheap to copy (a pointer, or a
// `ref`), and `KeyOf{}(entry)` gives its key.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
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
    const std::size_t hash = route_of(KeyOf{}(entry));
    bound.root_ = insert(root_.get(), entry, hash, hash);
    return bound;
  }

  // Null when the key is not bound.
  const Entry* find(const key_type& key) const {
    std::size_t route = route_of(key);
    const std::size_t hash = route;
    for (const branch* at = root_.get(); at; route = next(route)) {
      if (at->hash == hash && KeyOf{}(at->entry) == key) return &at->entry;
      at = at->child(digit_of(route));
    }
    return nullptr;
  }

  // Calls visit(entry) for each key's entry, in no particular order.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    visit_all(root_.get(), visit);
  }

 private:
  static constexpr unsigned digit_bits = 5;

  struct branch;
  using tree = ref<const branch>;

  struct branch : ref_counted {
    // Makes a branch with room for a child under each digit in `occupied`; the children are null.
    static branch* make(const Entry& entry, std::size_t hash, std::uint32_t occupied) {
      const std::size_t count = std::popcount(occupied);
      void* storage = ::operator new(sizeof(branch) + count * sizeof(tree));
      return new (storage) branch(entry, hash, occupied, count);
    }
    // The children follow the branch in its own allocation.
    static void operator delete(void* storage) { ::operator delete(storage); }

    ~branch() override { std::destroy_n(children(), std::popcount(occupied)); }

    tree* children() { return reinterpret_cast<tree*>(this + 1); }
    const tree* children() const { return reinterpret_cast<const tree*>(this + 1); }
    // Where the child under `digit` is, or would be, among the children.
    std::size_t slot_of(unsigned digit) const {
      return std::popcount(occupied & ((std::uint32_t{1} << digit) - 1));
    }
    bool has(unsigned digit) const { return occupied >> digit & 1; }
    const branch* child(unsigned digit) const {
      return has(digit) ? children()[slot_of(digit)].get() : nullptr;
    }

    Entry entry;
    std::size_t hash;  // of the entry's key, which is then compared only when the hashes agree
    std::uint32_t occupied;

   private:
    branch(const Entry& bound, std::size_t key_hash, std::uint32_t digits, std::size_t count)
        : entry(bound), hash(key_hash), occupied(digits) {
      std::uninitialized_value_construct_n(children(), count);
    }
  };

  static_assert(sizeof(branch) % alignof(tree) == 0);

  static std::size_t route_of(const key_type& key) { return std::hash<key_type>{}(key); }
  static unsigned digit_of(std::size_t route) { return route & ((1u << digit_bits) - 1); }
  static std::size_t next(std::size_t route) { return std::rotr(route, digit_bits); }

  // Copies the branches on the way to the entry's place.
  static tree insert(const branch* root, const Entry& entry, std::size_t hash, std::size_t route) {
    if (!root) return tree(branch::make(entry, hash, 0));
    const bool replaces = root->hash == hash && KeyOf{}(root->entry) == KeyOf{}(entry);
    const unsigned digit = digit_of(route);
    const bool grows = !replaces && !root->has(digit);
    const std::uint32_t occupied = root->occupied | (grows ? std::uint32_t{1} << digit : 0);
    branch* copy = branch::make(replaces ? entry : root->entry, root->hash, occupied);
    tree made(copy);
    const std::size_t slot = copy->slot_of(digit);
    const tree* from = root->children();
    for (std::size_t to = 0, count = std::popcount(occupied); to < count; ++to) {
      if (grows && to == slot) continue;
      copy->children()[to] = *from++;
    }
    if (!replaces) {
      tree& child = copy->children()[slot];
      child = insert(child.get(), entry, hash, next(route));
    }
    return made;
  }

  template <typename Visit>
  static void visit_all(const branch* at, Visit& visit) {
    if (!at) return;
    visit(at->entry);
    for (std::size_t i = 0, count = std::popcount(at->occupied); i < count; ++i) {
      visit_all(at->children()[i].get(), visit);
    }
  }

  tree root_;
};

}  // namespace korvu

// A tree of XML nodes as one array in document order, and one buffer with all their text.
//
// Entry 0 is the root. An element is followed by its attributes and then by its descendants, so a
// subtree is a range. The parser fills such an array with names as written; the data model
// resolves them in place and keeps it.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/growable_array.hpp"
#include "foundations/node_kind.hpp"

namespace korvu {

using node_index = std::uint32_t;
inline constexpr node_index no_parent = UINT32_MAX;

struct tree_entry {
  node_kind kind;
  std::uint8_t flags;
  // Of an element or an attribute, the id of its symbol. Of a processing instruction or a
  // namespace node, the length of the target or prefix with which its text starts.
  std::uint32_t name;
  node_index parent;
  union {
    node_index first_child;    // documents and elements: the entry after the attributes
    std::uint32_t text_start;  // other kinds
  };
  union {
    node_index subtree_end;  // documents and elements: the entry after the last descendant
    std::uint32_t text_size;
  };

  bool is_container() const { return kind == ElementNode || kind == DocumentNode; }
};
static_assert(sizeof(tree_entry) == 20);

struct flat_tree {
  growable_array<tree_entry> entries;
  growable_array<char> text;

  // The entry after the subtree of `node`, which is its next sibling if it has one.
  node_index after(node_index node) const {
    return entries[node].is_container() ? entries[node].subtree_end : node + 1;
  }
  std::string_view text_of(const tree_entry& leaf) const {
    return {text.data() + leaf.text_start, leaf.text_size};
  }
};

}  // namespace korvu

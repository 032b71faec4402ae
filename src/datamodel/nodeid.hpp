// Node identity and document order.
//
// Every tree takes the next document identifier, and a node is known by that and by its index in
// the tree. Equality of the pairs is identity, and their order is document order.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "parsing/xml/flat_tree.hpp"

namespace korvu {

using docid = std::uint64_t;
// That of a tree whose nodes have no place in document order yet.
inline constexpr docid unplaced = UINT64_MAX;

struct nodeid {
  docid document;
  node_index preorder;

  auto operator<=>(const nodeid&) const = default;
};

namespace nodeids {

// 0, 1, 2, ...
docid new_docid();

// The tables of XML ID values. A value names at most one node of each document.
nodeid build_nodeid_with_ID(docid document, node_index preorder, std::string_view id);
nodeid node_lookup_from_IDREF(docid document, std::string_view id);
std::optional<std::string> lookup_external_identifier(nodeid node);
// Also restarts the document identifiers, so no node may outlive the call.
void clear_id_tables();

}  // namespace nodeids
}  // namespace korvu

template <>
struct std::hash<korvu::nodeid> {
  std::size_t operator()(korvu::nodeid node) const {
    return node.document * 0x9e3779b97f4a7c15 + node.preorder;
  }
};

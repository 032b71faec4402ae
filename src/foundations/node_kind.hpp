// The kinds of nodes and the axes that lead from one node to others.
#pragma once

#include <cstdint>

namespace korvu {

enum class node_kind : std::uint8_t {
  DocumentNode,
  ElementNode,
  AttributeNode,
  TextNode,
  NamespaceNode,
  ProcessingInstructionNode,
  CommentNode,
};
using enum node_kind;

enum class axis : std::uint8_t {
  ancestor,
  ancestor_or_self,
  attribute,
  child,
  descendant,
  descendant_or_self,
  namespace_,
  parent,
  self,
};

// The kind of node that a name test selects on the axis.
constexpr node_kind principal_node_kind(axis direction) {
  if (direction == axis::attribute) return AttributeNode;
  return direction == axis::namespace_ ? NamespaceNode : ElementNode;
}

constexpr bool forward_axis(axis direction) {
  return direction != axis::ancestor && direction != axis::ancestor_or_self &&
         direction != axis::parent;
}

}  // namespace korvu

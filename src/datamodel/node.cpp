/*
 * Holds the parts of node that concern constructed nodes, the climb to a root, and the type
 * annotations. A node whose index is draft_index has a draft as its owner, and the inline methods
 * of the class turn to the draft functions here for it. Asking for its id takes a place in
 * document order, while locating it numbers the draft and yields entry 0 of a tree. Annotations
 * live in the tree, so reaching them locates the node first.
 */
#include "datamodel/node.hpp"

#include <array>
#include <utility>

#include "datamodel/draft.hpp"
#include "foundations/error.hpp"

namespace korvu {
namespace {

// By node_kind.
constexpr std::array wrong_kind_messages = {
    "Not a DocumentNode", "Not an ElementNode ",  "Not an AttributeNode ",
    "Not a TextNode",     "Not an NamespaceNode", "Not a ProcessingInstructionNode",
    "Not a CommentNode",
};

std::vector<model_ptr>& annotations_of(const node& annotated) {
  const place where = annotated.locate();
  return where.changeable_owner().annotations(where.index);
}

}  // namespace

node::node(const draft& constructed) : owner_(&constructed), index_(draft_index) {}

// The cast is unchecked, so is_draft() must hold.
const draft& node::as_draft() const { return static_cast<const draft&>(*owner_); }

const draft* node::pending() const {
  return is_draft() && !as_draft().numbered() ? &as_draft() : nullptr;
}

node_kind node::draft_kind() const { return as_draft().kind(); }

// A constructed node is the root of its own tree, hence index 0. Deletion is checked just for a
// draft that has a numbered tree.
nodeid node::draft_id() const {
  if (const tree* numbered = as_draft().numbered()) numbered->require_alive(0);
  return {as_draft().take_place(), 0};
}

relem_symbol node::draft_element_name() const {
  // Called for its effects: it takes the place and throws for a deleted node.
  draft_id();
  return {as_draft().name()};
}

rattr_symbol node::draft_attribute_name() const { return {as_draft().name()}; }

place node::number_draft() const { return {as_draft().number(), 0}; }

const node& node::require(node_kind expected) const {
  if (kind() != expected) {
    throw error::query(error::Datamodel, wrong_kind_messages[static_cast<int>(expected)]);
  }
  return *this;
}

node node::root() const {
  if (is_draft()) return *this;
  const tree& owner = numbered().owner;
  // Without this flag entry 0 is the one root. With it the tree may hold several, so the parents
  // are followed: from 5 over 3, which has no parent, the root is 3.
  if (!(owner[0].flags & entry_flag::unwrapped)) return {owner, 0};
  node_index top = index_;
  while (owner[top].parent != no_parent) top = owner[top].parent;
  return {owner, top};
}

bool node::is_alive() const {
  // Answers first, so that the question does not number the draft.
  if (pending()) return true;
  const place where = locate();
  return !where.owner.is_deleted(where.index);
}

namespace datamodel {

std::vector<model_ptr> nodeType(const node& annotated) {
  if (annotated.kind() == DocumentNode) {
    throw error::query(error::Datamodel, "No types in a DocumentNode");
  }
  // Adding annotations numbers the draft, so a pending node has none yet.
  if (annotated.pending()) return {};
  return annotations_of(annotated);
}

void nodeAddType(const node& annotated, model_ptr annotation) {
  std::vector<model_ptr>& annotations = annotations_of(annotated);
  annotations.insert(annotations.begin(), std::move(annotation));
}

void nodeChangeType(const node& annotated, std::vector<model_ptr> annotations) {
  annotations_of(annotated) = std::move(annotations);
}

}  // namespace datamodel
}  // namespace korvu

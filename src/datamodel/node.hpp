// A node: an entry of a numbered tree, or a constructed node that may not have its tree yet.
#pragma once

#include <optional>

#include "datamodel/tree.hpp"

namespace korvu {

class draft;

// A node of a numbered tree, borrowed from whatever holds the tree.
struct place {
  const tree& owner;
  node_index index;

  const tree_entry& entry() const { return owner[index]; }
  // For the few operations that change a tree, which all its nodes then see.
  tree& changeable_owner() const { return const_cast<tree&>(owner); }
};

class node {
 public:
  node(const tree& owner, node_index index) : owner_(&owner), index_(index) {}
  explicit node(place where) : node(where.owner, where.index) {}
  explicit node(const draft& constructed);

  node_kind kind() const { return is_draft() ? draft_kind() : numbered().entry().kind; }
  // Throws a Datamodel error for a node of another kind.
  const node& require(node_kind expected) const;

  // These three give a constructed node its place in document order, unless it has one. They throw
  // a Datamodel error for a deleted node.
  nodeid id() const {
    if (is_draft()) return draft_id();
    numbered().owner.require_alive(index_);
    return {numbered().owner.document(), index_};
  }
  relem_symbol element_name() const {
    if (is_draft()) return draft_element_name();
    numbered().owner.require_alive(index_);
    return {numbered().entry().name};
  }
  place clean() const {
    const place where = locate();
    where.owner.require_alive(where.index);
    return where;
  }

  // As clean, but content with a deleted node. The place is valid while this node is held.
  place locate() const { return is_draft() ? number_draft() : numbered(); }

  rattr_symbol attribute_name() const {
    return is_draft() ? draft_attribute_name() : rattr_symbol{numbered().entry().name};
  }
  std::optional<node> parent() const {
    if (is_draft() || numbered().entry().parent == no_parent) return std::nullopt;
    return node(numbered().owner, numbered().entry().parent);
  }
  // The ancestor that has no parent, or else this node.
  node root() const;
  bool is_alive() const;

  // The record of a constructed node that has no tree yet; null for any other node.
  const draft* pending() const;

 private:
  friend class item;

  static constexpr node_index draft_index = UINT32_MAX;

  node(ref<const ref_counted> owner, node_index index) : owner_(std::move(owner)), index_(index) {}

  bool is_draft() const { return index_ == draft_index; }
  place numbered() const { return {static_cast<const tree&>(*owner_), index_}; }

  const draft& as_draft() const;
  node_kind draft_kind() const;
  nodeid draft_id() const;
  relem_symbol draft_element_name() const;
  rattr_symbol draft_attribute_name() const;
  place number_draft() const;

  ref<const ref_counted> owner_;  // a tree or a draft
  node_index index_;
};

static_assert(sizeof(node) == 16);

namespace datamodel {

// Identity and order. The first node takes its place before the second.
inline std::strong_ordering node_compare(const node& a, const node& b) {
  const nodeid first = a.id();
  return first <=> b.id();
}
inline bool nodeEqual(const node& a, const node& b) { return node_compare(a, b) == 0; }
inline bool nodePrecedes(const node& a, const node& b) { return node_compare(a, b) < 0; }
inline bool nodeFollows(const node& a, const node& b) { return node_compare(a, b) > 0; }

// Type annotations, newest first. A copy has none.
std::vector<model_ptr> nodeType(const node& annotated);
void nodeAddType(const node& annotated, model_ptr annotation);
void nodeChangeType(const node& annotated, std::vector<model_ptr> annotations);

}  // namespace datamodel
}  // namespace korvu

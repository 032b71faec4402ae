// The record of a constructed node: its kind, its name and its content, uncopied, in one block.
//
// A draft gives up its laziness in two steps. It takes a document identifier when its identity or
// its name is first asked for, which is enough to order it. It builds its tree only when it is
// navigated; drafts among its content go straight into that tree and stay drafts themselves. So a
// chain of constructors that each wrap the last costs one copy, not one for each link. A draft that
// content_builder makes holds its tree from the start, and only the document identifier waits.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "datamodel/item.hpp"

namespace korvu {

class tree_builder;

class draft : public ref_counted {
 public:
  // The items of a draft are its content and then, from `typed_start` on, its typed value. Where
  // `typed_is_content` holds, the typed value is also the end of the content.
  //
  // The content of a document is its URI and its children, and that of an element its namespace
  // nodes, attributes and children. A processing instruction or a namespace node has its name and
  // its text. The text of any other node is its atomic values, joined by blanks.
  //
  // An element keeps `declared` as the namespace declarations of its tree.
  static node make(node_kind kind, std::uint32_t name, std::span<const item> items,
                   std::size_t typed_start, bool typed_is_content,
                   std::span<const declared_namespaces::binding> declared = {});
  // A draft without a typed value.
  static node make(node_kind kind, std::uint32_t name, std::span<const item> content) {
    return make(kind, name, content, content.size(), false);
  }
  // A document or an element whose tree is built already, without a place in document order.
  static node make_built(node_kind kind, std::uint32_t name, ref<tree> built);

  draft(const draft&) = delete;
  ~draft() override {
    forget_string_value();
    forget_failure();
    drop_items();
  }
  static void operator delete(void* block) { ::operator delete(block); }

  node_kind kind() const { return kind_; }
  std::uint32_t name() const { return name_; }
  // Both are empty once the draft has its tree, and for a built one.
  std::span<const item> content() const {
    return {items(), typed_is_content_ ? size_ : typed_start_};
  }
  std::span<const item> typed_value() const { return {items() + typed_start_, items() + size_}; }

  docid take_place() const;
  const tree& number() const;
  // Null until the draft is numbered.
  const tree* numbered() const { return awaits_place_ ? nullptr : tree_.get(); }
  // The tree of a built draft, until it is numbered. Its nodes have no place yet.
  const tree* built() const { return awaits_place_ ? tree_.get() : nullptr; }

  // The number of nodes in the draft's subtree, or any number above `enough` if there are more.
  std::size_t extent(std::size_t enough) const;
  // Adds the draft's subtree to the builder as content: a document contributes its children.
  void copy_into(tree_builder& builder) const { copy_into(builder, false, false); }

  // The string value of a document or an element, as an xs:string. It is read from the content
  // without building a tree, and remembered until the draft has its tree.
  atomic_value string_value() const;

  // A tree with the draft's nodes that the draft does not keep. Only its content has any meaning.
  ref<const tree> sketch() const { return awaits_place_ ? tree_ : build(document_, false); }

 private:
  draft(node_kind kind, std::uint32_t name, std::span<const item> items, std::size_t typed_start,
        bool typed_is_content, std::span<const declared_namespaces::binding> declared);

  item* items() const { return reinterpret_cast<item*>(const_cast<draft*>(this) + 1); }
  void drop_items() const;
  void append_string_value(std::string& out) const;
  void forget_string_value() const;
  void forget_failure() const;
  ref<tree> build(docid document, bool releases) const;
  // As the root, a document keeps its node. Where `releases` holds, a child that only this draft
  // holds goes as soon as the tree has it.
  void copy_into(tree_builder& builder, bool is_root, bool releases) const;
  // Whether the part was a draft that nothing else held, and is now released.
  static bool release_if_unshared(item& part);
  // Adds a leaf, or opens a document or an element.
  void start(tree_builder& builder) const;

  std::uint32_t name_;
  mutable docid document_ = unplaced;
  mutable ref<tree> tree_;
  moment made_at_;  // later deletions do not reach the content
  mutable std::uint32_t size_;
  mutable std::uint32_t typed_start_;
  // The declarations follow the items, a prefix and a URI for each, save the absence of a default
  // namespace, which is a bit.
  mutable std::uint16_t declared_ = 0;
  node_kind kind_;
  // Bits, which keep the record within 48 bytes.
  bool typed_is_content_ : 1;
  mutable bool has_string_value_ : 1 = false;
  mutable bool has_failed_ : 1 = false;
  mutable bool awaits_place_ : 1 = false;  // the tree is built, but has no document identifier yet
  bool lacks_default_ : 1 = false;
};

static_assert(sizeof(draft) == 48);
static_assert(sizeof(draft) % alignof(item) == 0);  // for the items that follow it

// A node of some tree with the same content, for a reader that must not give it a place.
inline node readable(const node& source) {
  const draft* pending = source.pending();
  return pending ? node(*pending->sketch(), 0) : source;
}

}  // namespace korvu

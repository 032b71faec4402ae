// A view of the nodes of a parsed document, whose names are still as they were written.
//
//   for (xml_node child : document.root().children())
//     if (child.kind() == ElementNode) use(child.element_name().name().local);
#pragma once

#include <string_view>

#include "foundations/names/symbols.hpp"
#include "parsing/xml/flat_tree.hpp"

namespace korvu {

class xml_nodes;

// Valid while its document stays where it is.
class xml_node {
 public:
  xml_node(const flat_tree& tree, node_index index) : tree_(&tree), index_(index) {}

  node_kind kind() const { return entry().kind; }
  node_index index() const { return index_; }

  uelem_symbol element_name() const { return {entry().name}; }
  uattr_symbol attribute_name() const { return {entry().name}; }
  // Of an element: every attribute, namespace declarations and xml:space included.
  xml_nodes attributes() const;
  // Of an element or the document. No text is empty and no two are adjacent.
  xml_nodes children() const;

  // Of a processing instruction.
  std::string_view target() const { return tree_->text_of(entry()).substr(0, entry().name); }
  // An attribute's value, a text, a comment, or what follows a processing instruction's target.
  std::string_view text() const {
    return tree_->text_of(entry()).substr(kind() == ProcessingInstructionNode ? entry().name : 0);
  }

  bool operator==(const xml_node&) const = default;

 private:
  const tree_entry& entry() const { return tree_->entries[index_]; }

  const flat_tree* tree_;
  node_index index_;
};

// A run of siblings, which is its own iterator.
class xml_nodes {
 public:
  xml_nodes(const flat_tree& tree, node_index first, node_index end)
      : tree_(&tree), first_(first), end_(end) {}

  bool empty() const { return first_ == end_; }
  xml_node front() const { return {*tree_, first_}; }
  void pop_front() { first_ = tree_->after(first_); }

  xml_nodes begin() const { return *this; }
  xml_nodes end() const { return {*tree_, end_, end_}; }
  xml_node operator*() const { return front(); }
  void operator++() { pop_front(); }
  bool operator==(const xml_nodes&) const = default;

 private:
  const flat_tree* tree_;
  node_index first_;
  node_index end_;
};

inline xml_nodes xml_node::attributes() const { return {*tree_, index_ + 1, entry().first_child}; }

inline xml_nodes xml_node::children() const {
  return {*tree_, entry().first_child, entry().subtree_end};
}

}  // namespace korvu

// Fills a flat tree with the nodes of a document, as they come in document order.
//
// The parent links of the open elements are its only stack.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "foundations/error.hpp"
#include "parsing/xml/flat_tree.hpp"

namespace korvu {

class flat_tree_builder {
 public:
  flat_tree_builder() { open(DocumentNode, 0); }

  // Sets aside what a document of that many bytes is likely to need. Pages that stay untouched
  // cost nothing, whereas growing a block breaks up its huge pages.
  void expect(std::size_t input_size) {
    constexpr std::size_t most = std::size_t{1} << 30;
    constexpr std::size_t bytes_per_node = 10;
    tree_.text.reserve(std::min(input_size, most));
    tree_.entries.reserve(std::min(input_size, most) / bytes_per_node);
  }

  // The element's attributes are added next.
  void open_element(std::uint32_t name) { open(ElementNode, name); }
  void add_attribute(std::uint32_t name, std::string_view value) {
    add_leaf(AttributeNode, name, value);
    ++tree_.entries[current_].first_child;
  }
  void close_element() {
    tree_entry& element = tree_.entries[current_];
    element.subtree_end = size();
    current_ = element.parent;
  }
  // As close_element, but an element without attributes and children is taken back. Says whether
  // it was.
  bool close_or_discard_element() {
    const bool is_empty = current_ == size() - 1;
    close_element();
    if (is_empty) tree_.entries.truncate(size() - 1);
    return is_empty;
  }

  void add_text(std::string_view text) { add_leaf(TextNode, 0, text); }
  void add_comment(std::string_view text) { add_leaf(CommentNode, 0, text); }
  void add_processing_instruction(std::string_view target, std::string_view content) {
    add_leaf(ProcessingInstructionNode, target.size(), target);
    extend_last_leaf(content);
  }
  void extend_last_leaf(std::string_view text) {
    append_text(text);
    tree_.entries.back().text_size += text.size();
  }

  // The index of the next entry.
  node_index size() const { return static_cast<node_index>(tree_.entries.size()); }

  // Every element must have been closed.
  flat_tree finish() {
    close_element();
    tree_.entries.shrink_to_fit();
    tree_.text.shrink_to_fit();
    return std::move(tree_);
  }

 private:
  void open(node_kind kind, std::uint32_t name) {
    tree_entry& container = add(kind, name);
    container.first_child = size();
    current_ = size() - 1;
  }
  void add_leaf(node_kind kind, std::uint32_t name, std::string_view text) {
    tree_entry& leaf = add(kind, name);
    leaf.text_start = tree_.text.size();
    leaf.text_size = text.size();
    append_text(text);
  }
  tree_entry& add(node_kind kind, std::uint32_t name) {
    check_fits(tree_.entries.size() + 1);
    tree_entry& entry = tree_.entries.extend();
    entry.kind = kind;
    entry.flags = 0;
    entry.name = name;
    entry.parent = current_;
    return entry;
  }
  void append_text(std::string_view text) {
    check_fits(tree_.text.size() + text.size());
    tree_.text.append(text);
  }
  static void check_fits(std::size_t count) {
    if (count >= UINT32_MAX) [[unlikely]]
      fail_too_large();
  }
  [[noreturn, gnu::cold]] static void fail_too_large() {
    throw error::query(error::Load_Error, "Document too large: more than 4 GB of text or nodes");
  }

  flat_tree tree_;
  node_index current_ = no_parent;
};

}  // namespace korvu

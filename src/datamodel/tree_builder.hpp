// Builds a tree by appending its nodes in document order.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "datamodel/node.hpp"

namespace korvu {

class tree_builder {
 public:
  // Makes room for the nodes and typed values of a document of this many bytes, which spares the
  // copies of growing. Room that stays unused takes address space, not memory.
  void expect(std::size_t input_size);

  // Only as the root.
  void open_document(const any_uri& uri);
  void open_element(relem_symbol name) { open(ElementNode, name.id); }
  void close();

  // In an element, an empty text is dropped and a text joins the one before it.
  void add_text(std::string_view text);
  // An attribute or a namespace node that precedes all children of an element is attached to it.
  // An attribute that comes later, or that repeats a name, is an error, unless the caller checks
  // the names itself.
  void add_leaf(node_kind kind, std::uint32_t name, std::string_view text);
  // A processing instruction or a namespace node.
  void add_named_leaf(node_kind kind, std::string_view name, std::string_view text);
  // Adds to the text of the last node, which is a leaf.
  void extend_leaf(std::string_view text);
  // Of the innermost open element, which a document declared on it.
  void add_declaration(std::string_view prefix, std::string_view uri) {
    declared_.add(open_, prefix, uri);
  }
  // Of a loaded document, once its root is closed (see declared_namespaces).
  void keep_absent_default() { declared_.keep_absent_default(nodes_); }
  // Adds to the typed value of the last node.
  void add_value(const atomic_value& value) { typed_.add(size() - 1, value); }
  // Adds to the typed value of an element after its attributes have typed values of their own.
  void add_later_value(node_index owner, const atomic_value& value) {
    has_later_values_ |= !typed_.owners.empty() && typed_.owners.back() > owner;
    typed_.add(owner, value);
  }
  // The typed value of the last node is its text, which is read as `type` whenever it is asked
  // for. The text must spell a value of that type, and the type must not be QName.
  void add_reread_value(atomic_type type) { typed_.add_reread(size() - 1, type); }

  // Copies a subtree as it stood at `when`. Unless it is the root, a document is left out and its
  // children are added in its place. A copied element keeps the namespace declarations that it had,
  // and the root of the copy those that it had in scope.
  void add_copy(place source, moment when);

  node_index size() const { return nodes_.entries.size(); }
  // Of the innermost open document or element.
  node_index innermost() const { return open_; }

  // For a builder whose attributes come one by one while other builders run.
  void leave_names_to_caller() { checks_names_ = false; }

  // Requires one root, and that everything is closed.
  ref<tree> finish(docid document) &&;

 private:
  void open(node_kind kind, std::uint32_t name);
  void attach(node_kind kind, std::uint32_t name);
  void append(const tree_entry& entry);
  std::uint32_t append_text(std::string_view text);
  bool is_in_element() const {
    return open_ != no_parent && nodes_.entries[open_].kind == ElementNode;
  }

  void sort_values();
  void copy_values(place source, moment when);
  void copy_declarations(place source, node_index copy, bool is_root);
  void copy_leaf(place source, moment when);
  void copy_range(place source);
  void copy_living(place source, moment when);

  flat_tree nodes_;
  typed_values typed_;
  declared_namespaces declared_;
  std::optional<any_uri> uri_;
  node_index open_ = no_parent;  // the innermost document or element that is not closed
  bool checks_names_ = true;
  bool has_later_values_ = false;
};

}  // namespace korvu

// Writes one node, with its subtree, as XML text.
//
// In the indented layout an element is a box whose hints all break or all stay, with a hint around
// each child. The compact layout has no boxes, and hints only between attributes and typed values.
//
// Namespaces: an element has in scope every binding that it had in its source, declared on it or
// inherited, with the same URI, and declares those that its written parent does not have. The
// lack of a default namespace is such a binding, declared as xmlns="" where the parent has one. A
// name takes a prefix that its source bound to its namespace, for an element the empty one too,
// and otherwise the prefix of its namespace, unless the scope keeps that prefix for another one;
// then it takes a prefix already bound to its namespace, or a fresh one, and the binding stays. An
// outermost element that keeps no binding also declares the prefixes that the names inside it use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "datamodel/node.hpp"
#include "datamodel/serialization/prefix_declarations.hpp"
#include "datamodel/serialization/written_names.hpp"
#include "datamodel/serialization/written_scope.hpp"
#include "datamodel/subtree_walk.hpp"
#include "foundations/formatter.hpp"

namespace korvu {

class node_writer {
 public:
  explicit node_writer(formatter& out);

  bool is_indented() const { return is_indented_; }
  // A document or an element must be alive.
  void write(place root);

 private:
  // An element whose end tag is still to come.
  struct open_element {
    const written_element* name;
    std::string end_tag;  // empty where the name keeps the prefix of its text
    std::size_t scope_mark;
  };
  // A declaration that the current element writes: the default namespace first (rank 0), then
  // those for names (1), then those kept from the source (2).
  struct declaration {
    std::uint32_t prefix;  // numbered by the scope
    std::uint32_t uri;
    int rank;
  };

  void write_leaf(place leaf);
  void write_lone_attribute(place attribute);
  void start_element(subtree_walk& walk);
  void end_element();
  void plan_namespaces(const subtree_walk& walk, const written_element& name, bool is_outermost,
                       std::span<const atomic_value> value);
  // Whether the element has source bindings to keep.
  bool keep_declarations(place element, bool is_outermost);
  void declare_kept(std::string_view prefix, std::string_view uri);
  void declare_used(const written_namespace& space);
  // The number of the prefix with which a name of the namespace is written, declared if need be;
  // `written_scope::none` where it is the one that the name's text has.
  std::uint32_t prefix_for(const written_namespace& space, bool is_attribute);
  // The prefix of a binding of the URI that the source had, the empty one only for an element;
  // `none` where there is none.
  std::uint32_t kept_prefix_of(std::uint32_t uri, bool is_attribute);
  void declare(std::uint32_t prefix, std::uint32_t uri, bool is_kept, int rank);
  void fix(std::uint32_t prefix);
  // Whether the prefix must keep its namespace on the element: it is kept, or the element uses it.
  bool is_fixed(std::uint32_t prefix);
  std::uint32_t fresh_prefix();
  void write_attribute_list(const subtree_walk& walk);
  // An empty prefix declares the default namespace; an empty URI, no namespace.
  void write_declaration(const declaration& declared);
  void start_attribute(rattr_symbol name, std::uint32_t prefix);
  void finish_attribute(place attribute);
  void write_xsi_type(std::span<const atomic_value> value);

  void open_box(box_kind kind, int indent) {
    if (is_indented_) out_.open(kind, indent);
  }
  void close_box() {
    if (is_indented_) out_.close();
  }
  void soft_break(int offset = 0) {
    if (is_indented_) out_.hint(0, offset);
  }

  formatter& out_;
  written_names& names_ = written_names::table();
  bool is_indented_;
  bool with_xsi_types_;
  bool follows_text_ = false;
  prefix_declarations declarations_;  // of the outermost open element, or of a lone attribute
  std::vector<open_element> open_;
  written_scope scope_;
  // What the current element declares, and the prefixes of its names that differ from their texts.
  std::vector<declaration> declared_;
  std::uint32_t element_prefix_ = written_scope::none;
  std::vector<std::uint32_t> attribute_prefixes_;
  bool writes_xsi_type_ = false;
  std::uint32_t xsi_prefix_ = written_scope::none;
  std::uint32_t xsd_prefix_ = written_scope::none;
  std::size_t fresh_prefixes_ = 0;  // made for the current item
  std::uint64_t planned_elements_ = 0;
  std::vector<std::uint64_t> fixed_by_;  // by prefix, the last element to fix it
};

}  // namespace korvu

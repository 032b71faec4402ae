// Writes one node, with its subtree, as XML text.
//
// In the indented layout an element is a box whose hints all break or all stay, with a hint around
// each child. The compact layout has no boxes, and hints only between attributes and typed values.
#pragma once

#include <span>
#include <vector>

#include "datamodel/node.hpp"
#include "datamodel/serialization/prefix_declarations.hpp"
#include "datamodel/serialization/written_names.hpp"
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
    const written_namespace* default_namespace;  // for its children
  };

  void write_leaf(place leaf);
  void write_lone_attribute(place attribute);
  void start_element(subtree_walk& walk);
  void end_element();
  void write_attribute_list(const subtree_walk& walk, const written_element& name,
                            bool declares_default);
  void write_declaration(std::string_view prefix, const written_namespace* space);
  void start_attribute(rattr_symbol name);
  void finish_attribute(place attribute);
  void write_xsi_type(const subtree_walk& walk, std::span<const atomic_value> value);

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
};

}  // namespace korvu

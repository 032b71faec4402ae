// Builds a tree from parse events. Its caller says which of them become nodes.
#pragma once

#include "datamodel/attribute_names.hpp"
#include "datamodel/sequence.hpp"
#include "parsing/xml/flat_tree_builder.hpp"
#include "parsing/xml/name_cache.hpp"
#include "parsing/xml/namespace_scopes.hpp"
#include "parsing/xml/sax.hpp"

namespace korvu {

class event_loader {
 public:
  // Pulls the start of the document.
  event_loader(const nsenv& environment, event_stream& events);

  void load_everything();
  // Loads the events up to the end of the innermost open element, or of the document.
  void load_content();
  sequence finish(const any_uri& uri);

 private:
  void enter_element(const sax_event& start);
  void add_element(const sax_event& start);
  void add_leaf(const sax_event& event);

  event_stream& events_;
  flat_tree_builder builder_;
  namespace_scopes scopes_;
  name_cache<name_role::element> element_names_;
  name_cache<name_role::attribute> attribute_names_;
  attribute_names expanded_names_;
  bool is_in_text_ = false;  // whether more characters belong to the last node
};

}  // namespace korvu

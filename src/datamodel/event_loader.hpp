// Builds a tree from parse events, one node or one subtree at a time.
#pragma once

#include "datamodel/attribute_names.hpp"
#include "datamodel/sequence.hpp"
#include "datamodel/tree.hpp"
#include "parsing/xml/flat_tree_builder.hpp"
#include "parsing/xml/name_cache.hpp"
#include "parsing/xml/namespace_scopes.hpp"
#include "parsing/xml/sax.hpp"

namespace korvu {

class event_loader {
 public:
  // Pulls the start of the document.
  explicit event_loader(event_stream& events);

  void load_everything();
  sequence finish(const any_uri& uri);

 protected:
  const sax_event& next_event() {
    const sax_event& event = events_.next_xml_event();
    if (event.kind != SaxCharacters) is_in_text_ = false;
    return event;
  }
  // Loads the events up to the end of the innermost open element, which stays open.
  void load_content();

  // Brings the element's namespace declarations into force.
  void enter_element(const sax_event& start);
  // The namespace declarations among the attributes are kept whether or not the others are.
  void add_element(std::string_view name, std::span<const xml_attribute> attributes,
                   bool with_attributes = true);
  void add_leaf(const sax_event& event);

  flat_tree_builder builder_;
  namespace_scopes scopes_;
  declared_namespaces declared_;

 private:
  event_stream& events_;
  name_cache<name_role::element> element_names_;
  name_cache<name_role::attribute> attribute_names_;
  attribute_names expanded_names_;
  bool is_in_text_ = false;  // whether more characters belong to the last node
};

}  // namespace korvu

/*
 * Turns a stream of parse events into a tree, resolving names against the namespace scopes in
 * force. The constructor, load_everything and finish run once each, in that order. For each
 * element, enter_element comes before add_element, since an element's own attributes may declare
 * the prefixes it uses.
 */
#include "datamodel/event_loader.hpp"

#include "datamodel/load.hpp"
#include "foundations/syntax/xmlns.hpp"

namespace korvu {

using namespaces::declared_prefix;

event_loader::event_loader(event_stream& events) : events_(events) { events.get_start_document(); }

void event_loader::load_everything() {
  builder_.expect(events_.expected_size());
  load_content();
}

void event_loader::load_content() {
  for (std::size_t depth = 0;;) {
    const sax_event& event = next_event();
    if (event.kind == SaxStartElement) {
      enter_element(event);
      add_element(event.name, event.attributes);
      ++depth;
    } else if (event.kind == SaxEndElement || event.kind == SaxEndDocument) {
      // At depth 0 the end belongs to the enclosing element or the document, which stays open. For
      // <a><b/></a> the depth goes 1, 2, 1, 0, and the end of the document returns.
      if (depth-- == 0) return;
      builder_.close_element();
      scopes_.leave_element();
    } else {
      add_leaf(event);
    }
  }
}

sequence event_loader::finish(const any_uri& uri) {
  // Moves the declarations out, so the loader is spent afterwards; entry 0 is the document node.
  return item(*make_ref<tree>(builder_.finish(), uri, typed_values{}, std::move(declared_)), 0);
}

void event_loader::enter_element(const sax_event& start) {
  scopes_.enter_element();
  for (const xml_attribute& attribute : start.attributes)
    if (const auto prefix = declared_prefix(attribute.name))
      scopes_.declare(*prefix, attribute.value);
}

void event_loader::add_element(std::string_view name, std::span<const xml_attribute> attributes,
                               bool with_attributes) {
  // The size before opening is the index the element gets, under which its declarations are kept.
  const node_index element = builder_.size();
  builder_.open_element(scopes_.resolve(element_names_.intern(name)).id);
  expanded_names_.start_element();
  for (const xml_attribute& attribute : attributes) {
    if (const auto prefix = declared_prefix(attribute.name)) {
      declared_.add(element, *prefix, attribute.value);
      continue;
    }
    if (!with_attributes) continue;
    const rattr_symbol resolved = scopes_.resolve(attribute_names_.intern(attribute.name));
    expanded_names_.add(resolved);
    builder_.add_attribute(resolved.id, attribute.value);
  }
}

void event_loader::add_leaf(const sax_event& event) {
  if (event.kind == SaxComment) return builder_.add_comment(event.text);
  if (event.kind == SaxProcessingInstruction)
    return builder_.add_processing_instruction(event.name, event.text);
  if (event.text.empty()) return;
  // A run of characters may come in pieces: "ab" then "cd" become one text node, "abcd".
  // next_event clears the flag at any other event, and an empty piece returns before setting it.
  if (std::exchange(is_in_text_, true)) return builder_.extend_last_leaf(event.text);
  builder_.add_text(event.text);
}

sequence load::load_xml_document_from_sax(const any_uri& uri, event_stream& events) {
  event_loader loader(events);
  loader.load_everything();
  return loader.finish(uri);
}

}  // namespace korvu

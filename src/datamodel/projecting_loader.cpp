// Loads the part of a document that projection paths reach.
//
// An element that is only on the way to other nodes is built at once, and taken back at its end if
// nothing came of it. Skipped content is checked like any other, but builds nothing and interns no
// names, so the memory is that of the result and of the open elements.

#include <algorithm>
#include <vector>

#include "datamodel/event_loader.hpp"
#include "datamodel/load.hpp"
#include "foundations/syntax/xmlns.hpp"
#include "normalization/projection/path_matcher.hpp"

namespace korvu::load {
namespace {

using enum projection_action;

// Names are short, so a plain loop beats a library search.
std::size_t prefix_length(std::string_view name) {
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] == ':') return i;
  return 0;
}

class projecting_loader : public event_loader {
 public:
  projecting_loader(std::span<const projection_path> paths, event_stream& events)
      : event_loader(events), matcher_(paths) {}

  void load_needed_nodes() {
    if (matcher_.inside_document() == Keep_subtree) return load_everything();
    for (;;) {
      const sax_event& event = next_event();
      if (event.kind == SaxEndDocument) return;
      if (event.kind == SaxStartElement) {
        start_element(event);
      } else if (event.kind == SaxEndElement) {
        end_element(descents_.back());
        descents_.pop_back();
      } else {
        offer_leaf(event);
      }
    }
  }

 private:
  using expanded_name = std::pair<std::string_view, std::string_view>;  // the local name first

  void start_element(const sax_event& start) {
    const auto [local, uri] = enter_and_check(start);
    const projection_action action = matcher_.one_step({ElementNode, local, uri});
    const bool has_attributes = action != Descend_needed || matcher_.needs_attributes();
    if (action != Skip) add_element(start.name, start.attributes, has_attributes);

    if (action == Descend_all || action == Descend_needed) return descents_.push_back(action);
    action == Keep_subtree ? load_content() : skip_content();
    end_element(action);
  }

  void end_element(projection_action action) {
    if (action == Descend_needed) {
      if (builder_.close_or_discard_element()) declared_.remove_last(builder_.size());
    } else if (action != Skip) {
      builder_.close_element();
    }
    scopes_.leave_element();
    matcher_.leave();
  }

  void offer_leaf(const sax_event& event) {
    if (event.kind == SaxCharacters && event.text.empty()) return;
    const node_kind kind = event.kind == SaxCharacters ? TextNode
                           : event.kind == SaxComment  ? CommentNode
                                                       : ProcessingInstructionNode;
    const projection_action action = matcher_.one_step({kind, event.name});
    matcher_.leave();
    if (action != Skip && action != Descend_needed) add_leaf(event);
  }

  void skip_content() {
    for (std::size_t depth = 0;;) {
      const sax_event& event = next_event();
      if (event.kind == SaxStartElement) {
        enter_and_check(event);
        ++depth;
      } else if (event.kind == SaxEndElement) {
        if (depth-- == 0) return;
        scopes_.leave_element();
      }
    }
  }

  // Fails wherever building the element would, and leaves it to that to say why.
  expanded_name enter_and_check(const sax_event& start) {
    enter_element(start);
    const std::optional<expanded_name> name = expand(start.name);
    if (!name || !are_names_sound(start.attributes)) add_element(start.name, start.attributes);
    return name.value_or(expanded_name());
  }

  std::optional<expanded_name> expand(std::string_view name) const {
    const std::size_t length = prefix_length(name);
    const namespace_uri* uri = scopes_.find(name.substr(0, length));
    if (!uri) return std::nullopt;
    return expanded_name(length == 0 ? name : name.substr(length + 1), uri->text);
  }

  // Whether every prefix is bound and no two names expand alike.
  bool are_names_sound(std::span<const xml_attribute> attributes) {
    const auto has_prefix = [](const xml_attribute& each) { return prefix_length(each.name) != 0; };
    if (std::none_of(attributes.begin(), attributes.end(), has_prefix)) return true;
    names_.clear();
    for (const xml_attribute& attribute : attributes) {
      if (namespaces::declared_prefix(attribute.name)) continue;
      const auto name =
          has_prefix(attribute) ? expand(attribute.name) : expanded_name(attribute.name, {});
      if (!name) return false;
      names_.push_back(*name);
    }
    std::sort(names_.begin(), names_.end());
    return std::adjacent_find(names_.begin(), names_.end()) == names_.end();
  }

  path_matcher matcher_;
  std::vector<projection_action> descents_;  // of the open elements whose children are tested
  std::vector<expanded_name> names_;
};

}  // namespace

sequence load_project_xml_document_from_sax(std::span<const projection_path> paths,
                                            const any_uri& uri, event_stream& events) {
  const projection_paths own = path_struct::paths_of_document(paths, uri.text());
  // No step can lead out of a whole document, so not even a reverse one is refused.
  if (path_struct::need_whole_document(own)) return load_xml_document_from_sax(uri, events);
  projecting_loader loader(own, events);
  loader.load_needed_nodes();
  return loader.finish(uri);
}

}  // namespace korvu::load

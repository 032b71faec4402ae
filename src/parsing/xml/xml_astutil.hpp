// Steps through a parsed document, minding its namespace declarations and xml:space attributes.
//
// The `strip` flag is carried down the tree: it is set where a text that is all white space may
// be dropped, which is everywhere but under xml:space="preserve".
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "foundations/syntax/xmlns.hpp"
#include "parsing/xml/namespace_scopes.hpp"
#include "parsing/xml/xml_node.hpp"

namespace korvu::xml_astutil {

using namespaces::declared_prefix;

bool is_xml_space(const uqname_view& name);
inline bool is_xml_space(const uqname& name) { return is_xml_space(view_of(name)); }
// The strip flag that a value of xml:space stands for. Throws Mapping_Failure for a wrong one.
bool strip_flag_of(std::string_view xml_space);

// The value of the element's attribute with this written name.
std::optional<std::string_view> extract_att_from_attlist(const uqname& wanted, xml_node element);

struct resolved_attribute {
  rattr_symbol name;
  std::string_view value;
};

struct entered_element {
  relem_symbol name;
  bool strip;  // for the children
  // Without the namespace declarations and xml:space.
  std::vector<resolved_attribute> attributes;
  xml_nodes children;
  // The prefixes, empty for the default namespace, and their URIs.
  std::vector<std::pair<std::string_view, std::string_view>> declarations;
};

// Enters the element in `scopes`; the caller leaves it after the children.
entered_element step_within_xml_element(namespace_scopes& scopes, bool strip, xml_node element);

// Each throws Internal_Error for a node of another kind.
std::string_view step_within_xml_text(xml_node node);
std::string_view step_within_xml_comment(xml_node node);
// The target and the content.
std::pair<std::string_view, std::string_view> step_within_xml_pi(xml_node node);

// Takes the next node off `nodes`, passing over blank texts if the flag and the settings say so.
std::optional<xml_node> get_next_xml_node(bool strip, xml_nodes& nodes);
// Always passes over blank texts.
std::optional<xml_node> get_next_xml_node_no_whitespace(xml_nodes& nodes);

}  // namespace korvu::xml_astutil

/*
 * Walks a parsed tree one node at a time for a caller that has looked at the node's kind and picks
 * the matching step. Entering an element opens a scope, records its namespace declarations, and
 * only then resolves names. The strip flag it returns is meant to be passed to `get_next_xml_node`
 * with the element's children, and to the steps into child elements.
 */
#include "parsing/xml/xml_astutil.hpp"

#include "foundations/conf.hpp"
#include "foundations/error.hpp"
#include "foundations/whitespace.hpp"

namespace korvu::xml_astutil {
namespace {

std::optional<xml_node> take_first(xml_nodes& nodes) {
  if (nodes.empty()) return std::nullopt;
  const xml_node first = nodes.front();
  nodes.pop_front();
  return first;
}

// Reports a caller that picked the wrong step, which is no fault of the document, hence an
// internal error.
void expect_kind(xml_node node, node_kind kind, const char* noun) {
  if (node.kind() == kind) return;
  throw error::query(error::Internal_Error,
                     std::string("Wrong step inside ") + noun + " in XML AST");
}

}  // namespace

bool is_xml_space(const uqname_view& name) { return name.prefix == "xml" && name.local == "space"; }

bool strip_flag_of(std::string_view xml_space) {
  // Stricter than tree_parser, which takes any value but "default" for "preserve" and leaves the
  // complaint to this check.
  if (xml_space != "default" && xml_space != "preserve")
    throw error::query(error::Mapping_Failure,
                       R"(xml:space attribute must contain eithe "preserve" or "default")");
  return xml_space == "default";
}

std::optional<std::string_view> extract_att_from_attlist(const uqname& wanted, xml_node element) {
  // Compares names as written, without resolving prefixes.
  for (const xml_node attribute : element.attributes())
    if (attribute.attribute_name().name() == wanted) return attribute.text();
  return std::nullopt;
}

entered_element step_within_xml_element(namespace_scopes& scopes, bool strip, xml_node element) {
  expect_kind(element, ElementNode, "element");
  scopes.enter_element();
  std::vector<std::pair<std::string_view, std::string_view>> declarations;
  // All declarations go in before any name is resolved, because a prefix may be used ahead of its
  // declaration: in <p:a p:b="1" xmlns:p="u"> both names need the last attribute. That is why the
  // attributes are walked twice.
  for (const xml_node attribute : element.attributes()) {
    const uqname& name = attribute.attribute_name().name();
    if (const auto prefix = declared_prefix(name)) {
      scopes.declare(*prefix, attribute.text());
      declarations.emplace_back(*prefix, attribute.text());
    }
    // Without an xml:space attribute the flag of the parent carries over to the children.
    if (is_xml_space(name)) strip = strip_flag_of(attribute.text());
  }
  entered_element entered{scopes.resolve(element.element_name()),
                          strip,
                          {},
                          element.children(),
                          std::move(declarations)};
  for (const xml_node attribute : element.attributes()) {
    const uqname& name = attribute.attribute_name().name();
    if (!declared_prefix(name) && !is_xml_space(name))
      entered.attributes.push_back({scopes.resolve(attribute.attribute_name()), attribute.text()});
  }
  return entered;
}

std::string_view step_within_xml_text(xml_node node) {
  expect_kind(node, TextNode, "text");
  return node.text();
}

std::string_view step_within_xml_comment(xml_node node) {
  expect_kind(node, CommentNode, "Comment");
  return node.text();
}

std::pair<std::string_view, std::string_view> step_within_xml_pi(xml_node node) {
  expect_kind(node, ProcessingInstructionNode, "PI");
  return {node.target(), node.text()};
}

std::optional<xml_node> get_next_xml_node(bool strip, xml_nodes& nodes) {
  // The setting that keeps white space wins over the flag.
  return strip && !conf::settings().xml_whitespace_on ? get_next_xml_node_no_whitespace(nodes)
                                                      : take_first(nodes);
}

std::optional<xml_node> get_next_xml_node_no_whitespace(xml_nodes& nodes) {
  const std::optional<xml_node> first = take_first(nodes);
  const bool is_blank =
      first && first->kind() == TextNode && whitespace::whitespace_only(first->text());
  // Passes over one blank text at most. That is enough for trees from tree_parser, which adds no
  // two texts without markup between them. If the blank text was the last node, the result is
  // empty.
  return is_blank ? take_first(nodes) : first;
}

}  // namespace korvu::xml_astutil

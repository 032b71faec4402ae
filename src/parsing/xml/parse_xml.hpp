// Parses a whole XML document into a tree.
//
// Names stay as written, and namespace declarations are ordinary attributes. References stay in
// the text unexpanded (see references.hpp), and the document type is dropped. Comments and
// processing instructions are kept only if the settings ask for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "parsing/xml/xml_markup.hpp"
#include "parsing/xml/xml_node.hpp"

namespace korvu {

struct parsed_document {
  std::optional<xml_declaration> declaration;
  flat_tree tree;  // entry 0 is the document node

  // The root element, with the comments and processing instructions around it.
  xml_nodes children() const { return xml_node(tree, 0).children(); }
  xml_node root() const;
};

// What becomes of a text that is all white space.
enum class blank_texts {
  keep,
  // Never stored, if xml:space and the settings say that loading would drop it.
  strip,
};

namespace parseutil {

parsed_document parseXML(const std::string& file_name, blank_texts blanks = blank_texts::keep);
parsed_document parseXMLString(std::string_view text, blank_texts blanks = blank_texts::keep);

}  // namespace parseutil
}  // namespace korvu

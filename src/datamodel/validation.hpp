// Loads a document while checking it against a schema.
//
// Every element must fit the content model in which it stands, and every attribute must be
// declared. Attributes and elements with simple content get typed values.
#pragma once

#include "datamodel/sequence.hpp"
#include "parsing/xml/parse_xml.hpp"
#include "types/schema/schema.hpp"

namespace korvu::validation {

// The sequence that holds the new document node. The schema names the root element, and the
// document was parsed with its blank texts kept.
sequence validate_document(const nsenv& environment, const schema& types, const any_uri& uri,
                           const parsed_document& document);

// Throws Wrong_Args unless the schema declares the element, which a document is to be validated
// against. `written` is the element's name as the caller wrote it.
void require_declared_root(const schema& types, relem_symbol root, std::string_view written);

}  // namespace korvu::validation

// Turns XML documents into trees of the data model.
//
// Each loader returns the sequence that holds the new document node. A document binds its own
// prefixes: a query's declarations never reach it, so a document reads the same whoever opens it.
#pragma once

#include <span>

#include "datamodel/sequence.hpp"
#include "foundations/values/any_uri.hpp"
#include "normalization/projection/projection_path.hpp"
#include "parsing/xml/parse_xml.hpp"
#include "parsing/xml/sax.hpp"

namespace korvu::load {

// Drops the xml:space attributes and, where they and the settings allow it, the texts that are
// all white space. The parser's array becomes the tree's; parse with blank_texts::strip, and it
// never holds those texts.
sequence load_xml_document(const any_uri& uri, parsed_document document);

// Keeps all white space, and xml:space as an ordinary attribute. No event has been pulled yet.
sequence load_xml_document_from_sax(const any_uri& uri, event_stream& events);

// As load_xml_document_from_sax, but builds only the nodes that the document's own paths need, and
// their ancestors. What it skips can still make it fail, as it would the other loader.
sequence load_project_xml_document_from_sax(std::span<const projection_path> paths,
                                            const any_uri& uri, event_stream& events);

}  // namespace korvu::load

// Loads a document while checking it against a schema.
//
// Every element must fit the content model in which it stands, and every attribute must be
// declared. Attributes and elements with simple content get typed values.
#pragma once

#include "datamodel/sequence.hpp"
#include "parsing/xml/sax.hpp"
#include "types/schema/schema.hpp"

namespace korvu::validation {

// The sequence that holds the new document node. The schema names the root element. No event has
// been pulled yet, and the stream words its errors as the tree parser does. The document binds its
// own prefixes, as every loaded document does.
sequence validate_document(const schema& types, const any_uri& uri, event_stream& events);
// As validate_document, against the declaration of the element that the document has at its root.
sequence validate_document_at_its_root(const schema& types, const any_uri& uri,
                                       event_stream& events);

// Throws Wrong_Args unless the schema declares the element, which a document is to be validated
// against. `written` is the element's name as the caller wrote it.
void require_declared_root(const schema& types, relem_symbol root, std::string_view written);

}  // namespace korvu::validation

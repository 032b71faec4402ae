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
// been pulled yet.
sequence validate_document(const nsenv& environment, const schema& types, const any_uri& uri,
                           event_stream& events);
// As validate_document, against the declaration of the element that the document has at its root.
sequence validate_document_at_its_root(const nsenv& environment, const schema& types,
                                       const any_uri& uri, event_stream& events);

}  // namespace korvu::validation

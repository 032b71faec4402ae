// Turns an XML Schema document into type declarations.
//
// Only a subset is read: global declarations, sequences, choices, groups, and simple types by
// restriction, list and union. Bounds are widened to 0, 1 or unbounded, facets are ignored, and
// xs:integer is read as xs:decimal. Anything else is refused, or dropped with a warning.
#pragma once

#include <string_view>
#include <vector>

#include "foundations/syntax/model.hpp"
#include "parsing/xml/parse_xml.hpp"

namespace korvu {

struct imported_schema {
  namespace_uri target_namespace;
  std::vector<sort_decl> declarations;  // unresolved, in document order
};

namespace schemamapping {

// Names written without a prefix are given `prefix`, which the caller binds to the target
// namespace.
imported_schema map_xml_schema(const namespace_prefix& prefix, const parsed_document& document);

// The exact value of a minOccurs or a maxOccurs. Throws Internal_Error for any other text.
occurrence_bound bound_of_string(std::string_view text);

}  // namespace schemamapping
}  // namespace korvu

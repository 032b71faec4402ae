// The documents that queries have opened, kept for the whole run under their URIs as written.
#pragma once

#include <string_view>

#include "datamodel/sequence.hpp"

namespace korvu::store {

// A newer document hides an older one of the same URI.
void add_document(std::string_view uri, sequence document);
// Null when there is none.
const sequence* lookup_document(std::string_view uri);

// Documents loaded with projection have a table of their own.
void add_projected_document(std::string_view uri, sequence document);
const sequence* lookup_projected_document(std::string_view uri);

}  // namespace korvu::store

// The documents that queries have opened, kept for the whole run under their URIs as written.
#pragma once

#include <string_view>

#include "datamodel/sequence.hpp"
#include "normalization/projection/projection_path.hpp"

namespace korvu::store {

// A newer document hides an older one of the same URI.
void add_document(std::string_view uri, sequence document);
// Null when there is none.
const sequence* lookup_document(std::string_view uri);

// Forgets the document of the URI in both tables, so that the next use loads it again.
void forget_document(std::string_view uri);

// The projection paths of the query that is running. Setting them forgets the pruned documents
// that were loaded under other paths.
void add_projections(projection_paths paths);
const projection_paths& get_projections();

// Documents pruned by those paths have a table of their own.
void add_projected_document(std::string_view uri, sequence document);
const sequence* lookup_projected_document(std::string_view uri);
// Whether that table ever held a document of the URI.
bool was_projected(std::string_view uri);

}  // namespace korvu::store

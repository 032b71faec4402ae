// Sorting nodes into document order. Items that are already in order cost one pass and no copy.
//
// Constructed nodes that have no place yet take theirs in the order in which they stand. Among two
// or more items, one that is no node or a deleted node is a Datamodel error.
#pragma once

#include <cstddef>

#include "datamodel/sequence.hpp"

namespace korvu::datamodel {

// Both sort the items from `start` on, and leave those before it alone.
void sort_in_document_order(sequence& nodes, std::size_t start = 0);
void sort_distinct_in_document_order(sequence& nodes, std::size_t start = 0);

}  // namespace korvu::datamodel

// Saving a value to the file "<stem>.dm.marshal" and reading it back.
#pragma once

#include <string>

#include "datamodel/sequence.hpp"

namespace korvu::store {

// Saves the whole tree of each node, so that nodes of one tree come back in one tree.
void store_in_file(const std::string& stem, const sequence& value);
// Throws a Datamodel error for a damaged file.
sequence get_from_file(const std::string& stem);

}  // namespace korvu::store

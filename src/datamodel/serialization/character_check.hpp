// Finds a byte that starts no XML character anywhere in what writing a value would write.
//
// Strings are byte strings, so a query can make any bytes, but no reader would take them back.
// The check comes before the first byte is written, so that a refused result leaves no part of
// itself behind. A constructed node is checked through its content, without building its tree.
#pragma once

#include <span>

#include "datamodel/item.hpp"

namespace korvu::character_check {

// Throws a Datamodel error.
void check_items(std::span<const item> value);

}  // namespace korvu::character_check

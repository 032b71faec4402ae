// What a sequence means as a condition: the answer of fn:boolean.
#pragma once

#include <span>

#include "datamodel/item.hpp"

namespace korvu::bltin {

// Only false, zero, NaN and the empty string are false; empty untyped data is true.
bool effective_boolean_value(const atomic_value& value);

inline bool effective_boolean_value(std::span<const item> items) {
  if (items.size() != 1) return !items.empty();
  return !items.front().is_atomic() || effective_boolean_value(items.front().get_atomic());
}

}  // namespace korvu::bltin

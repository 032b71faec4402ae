// Equality and order of atomic values. Nothing is promoted: values of two types are unordered.
#pragma once

#include <compare>
#include <cstddef>

#include "foundations/values/atomic_value.hpp"

namespace korvu {

// Also unordered are a NaN with anything, and two different QNames.
std::partial_ordering operator<=>(const atomic_value& a, const atomic_value& b);
bool operator==(const atomic_value& a, const atomic_value& b);

namespace datatypes {

// 0, 1, or else -1. Throws Parameter_Mismatch for values of two types.
int atomic_value_compare(const atomic_value& a, const atomic_value& b);

}  // namespace datatypes
}  // namespace korvu

template <>
struct std::hash<korvu::atomic_value> {
  std::size_t operator()(const korvu::atomic_value& value) const;
};

// xs:int: 31 bits wide. A result outside the range is an error, never a wrapped value.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/values/decimal.hpp"

namespace korvu::bounded_int {

inline constexpr std::int32_t min = -(1 << 30);
inline constexpr std::int32_t max = (1 << 30) - 1;

constexpr bool in_range(std::int64_t value) { return min <= value && value <= max; }

[[noreturn]] void throw_out_of_bounds(std::int64_t value);

// Throws Wrong_Args for a value outside the range.
inline std::int32_t checked(std::int64_t value) {
  if (!in_range(value)) throw_out_of_bounds(value);
  return static_cast<std::int32_t>(value);
}

// Requires an optional sign and digits.
std::int32_t int_of_string(std::string_view text);
std::int32_t int_of_integer(const integer& value);
std::int32_t int_of_decimal(const decimal& value);

}  // namespace korvu::bounded_int

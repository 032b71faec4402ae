// xs:int: 31 bits wide. A result outside the range is an error, never a wrapped value.
#pragma once

#include <cstdint>
#include <optional>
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

inline std::int32_t add(std::int64_t a, std::int64_t b) { return checked(a + b); }
inline std::int32_t subtract(std::int64_t a, std::int64_t b) { return checked(a - b); }
inline std::int32_t multiply(std::int64_t a, std::int64_t b) { return checked(a * b); }
inline std::int32_t negate(std::int64_t a) { return checked(-a); }
// Truncates toward zero.
inline std::int32_t divide(std::int32_t a, std::int32_t b) {
  if (b == 0) throw_division_by_zero();
  return checked(a / b);
}
// Has the sign of the dividend.
inline std::int32_t modulo(std::int32_t a, std::int32_t b) {
  if (b == 0) throw_division_by_zero();
  return a % b;
}

// Nothing for a value outside the range.
inline std::optional<std::int32_t> narrow(const integer& value) {
  const std::optional<std::int64_t> word = value.to_int64();
  if (!word || !in_range(*word)) return std::nullopt;
  return static_cast<std::int32_t>(*word);
}

// Requires an optional sign and digits. Throws Wrong_Args for a value outside the range.
std::int32_t int_of_string(std::string_view text);
// These throw Cast_Error for a value that is no int.
std::int32_t int_of_integer(const integer& value);
std::int32_t int_of_decimal(const decimal& value);

}  // namespace korvu::bounded_int

// The atomic types, their names and their promotions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundations/names/symbols.hpp"

namespace korvu {

enum class atomic_type : std::uint8_t {
  AtomicString,
  AtomicBoolean,
  AtomicDecimal,
  AtomicFloat,
  AtomicDouble,
  AtomicDuration,
  AtomicDateTime,
  AtomicTime,
  AtomicDate,
  AtomicGYearMonth,
  AtomicGYear,
  AtomicGMonthDay,
  AtomicGDay,
  AtomicGMonth,
  AtomicHexBinary,
  AtomicBase64Binary,
  AtomicAnyURI,
  AtomicQName,
  AtomicNOTATION,
  AtomicInteger,
  AtomicInt,
  AtomicUntyped,
};
using enum atomic_type;

inline constexpr std::size_t atomic_type_count = 22;

namespace datatypes {

constexpr bool is_numeric(atomic_type type) {
  return type == AtomicInt || type == AtomicInteger || type == AtomicDecimal ||
         type == AtomicFloat || type == AtomicDouble;
}

// Whether a value of the type is nothing but its text.
constexpr bool is_textual(atomic_type type) {
  return !is_numeric(type) && type != AtomicBoolean && type != AtomicDateTime &&
         type != AtomicAnyURI && type != AtomicQName;
}

// No atomic type derives from another.
constexpr bool atomic_type_subsumes(atomic_type a, atomic_type b) { return a == b; }

constexpr simple_symbol unit_symbol_of_base_type(atomic_type type) {
  return {sym::xsd_string.id + static_cast<std::uint32_t>(type)};
}

// "string", "dateTime", "QName", ...
std::string_view local_name_of(atomic_type type);
// "String", "DateTime", "QName", ..., as messages spell it.
std::string capitalised_name_of(atomic_type type);
uqname uqname_of_primitive_type(atomic_type type);
// Knows the prefixes xs and xsd as written, whatever they are bound to.
std::optional<atomic_type> lookup_bltin_type(const uqname& name);

// The type itself, then the wider numeric types.
std::span<const atomic_type> can_be_promoted_to(atomic_type type);

}  // namespace datatypes
}  // namespace korvu

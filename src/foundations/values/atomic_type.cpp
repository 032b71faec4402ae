/*
 * Maps atomic types to their names and back, and lists what each can be promoted to. The lookups
 * use the numeric value of the enumerator as an index, so the tables depend on the order of
 * `atomic_type`.
 */
#include "foundations/values/atomic_type.hpp"

#include <algorithm>
#include <array>

namespace korvu::datatypes {
namespace {

// The position must match the enumerator: "boolean" at index 1 is `AtomicBoolean`. A name inserted
// out of step would shift both directions of the lookup.
constexpr std::array<std::string_view, atomic_type_count> local_names = {
    "string",   "boolean", "decimal",   "float",        "double", "duration",
    "dateTime", "time",    "date",      "gYearMonth",   "gYear",  "gMonthDay",
    "gDay",     "gMonth",  "hexBinary", "base64Binary", "anyURI", "QName",
    "NOTATION", "integer", "int",       "untyped"};

constexpr std::array promotion_order = {AtomicInt, AtomicInteger, AtomicDecimal, AtomicFloat,
                                        AtomicDouble};

// Gives each type a place in static storage, so that a span of one type can outlive the call that
// returns it.
constexpr auto all_types = [] {
  std::array<atomic_type, atomic_type_count> types{};
  for (std::size_t i = 0; i < types.size(); ++i) types[i] = static_cast<atomic_type>(i);
  return types;
}();

}  // namespace

std::string_view local_name_of(atomic_type type) {
  return local_names[static_cast<std::size_t>(type)];
}

std::string capitalised_name_of(atomic_type type) {
  std::string name(local_name_of(type));
  // Lower-case ASCII letters lie 32 above the capitals, so "string" becomes "String"; "QName"
  // already starts below 'a' and stays.
  if (name.front() >= 'a') name.front() -= 'a' - 'A';
  return name;
}

uqname uqname_of_primitive_type(atomic_type type) {
  return {namespace_prefix("xsd"), std::string(local_name_of(type))};
}

std::optional<atomic_type> lookup_bltin_type(const uqname& name) {
  if (name.prefix.name != "xs" && name.prefix.name != "xsd") return std::nullopt;
  const auto* found = std::find(local_names.begin(), local_names.end(), name.local);
  if (found == local_names.end()) return std::nullopt;
  return static_cast<atomic_type>(found - local_names.begin());
}

std::span<const atomic_type> can_be_promoted_to(atomic_type type) {
  if (!is_numeric(type)) return {&all_types[static_cast<std::size_t>(type)], 1};
  // The tail of the order from `type` on: decimal gives decimal, float, double. Each type that
  // `is_numeric` accepts must be in `promotion_order`, or the span would be empty.
  return {std::find(promotion_order.begin(), promotion_order.end(), type), promotion_order.end()};
}

}  // namespace korvu::datatypes

// From the text of a value to the value. No form allows white space around it.
#pragma once

#include <optional>
#include <string_view>

#include "foundations/names/nsenv.hpp"
#include "foundations/values/atomic_value.hpp"

namespace korvu::datatypes {

// Nothing for a text that does not have the form.
std::optional<bool> parse_boolean(std::string_view text);
std::optional<integer> parse_integer(std::string_view text);
std::optional<decimal> parse_decimal(std::string_view text);
std::optional<double> parse_double(std::string_view text);
// Nothing also for a name whose prefix is not bound.
std::optional<anon_symbol> parse_qname(const nsenv& env, std::string_view text);

// As value_of_untyped, with nothing in place of each of its errors.
std::optional<atomic_value> parse_value(const nsenv& env, atomic_type type, std::string_view text);

// The value of the type that the text spells. Throws Validation_Error if it spells none, or the
// error of an int out of range, a malformed URI or an unbound prefix. Only QNames use `env`.
atomic_value value_of_untyped(const nsenv& env, atomic_type type, std::string_view text);

}  // namespace korvu::datatypes

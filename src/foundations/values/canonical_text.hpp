// The text of an atomic value, as results and string values show it.
#pragma once

#include <string>

#include "foundations/values/atomic_value.hpp"

namespace korvu::datatypes {

std::string serialize_atomic_value(const atomic_value& value);

// 1.2345E2
std::string serialize_float(double value);
// 123.45, or "1." for one: twelve significant digits, always with a point or an exponent.
std::string general_float_text(double value);

}  // namespace korvu::datatypes

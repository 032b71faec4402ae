// Casts between the atomic types. `env` is read only when a text becomes a QName.
#pragma once

#include <optional>

#include "foundations/names/nsenv.hpp"
#include "foundations/values/atomic_value.hpp"

namespace korvu::cast {

// The value of a number of an exact type: an xs:int, an xs:integer or an xs:decimal.
decimal exact_value_of(const atomic_value& number);
// The value of any number as a double, as a cast to xs:double gives it.
double double_value_of(const atomic_value& number);

atomic_value eval_cast(const nsenv& env, atomic_type target, const atomic_value& value);

// For trying the parameter types of several signatures on untyped data. Gives nothing, and costs no
// exception, where the value is not one of the target type: where eval_cast fails with Cast_Error
// or Validation_Error, or finds an int out of bounds. Its other errors are thrown.
std::optional<atomic_value> try_cast(const nsenv& env, atomic_type target,
                                     const atomic_value& value);

}  // namespace korvu::cast

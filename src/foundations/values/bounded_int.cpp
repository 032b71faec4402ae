/*
 * Narrows digits, integers and decimals to the 31-bit range through `narrow`, which gives nothing
 * for a value outside it. Each caller then picks its failure: Wrong_Args for a text or an
 * operation, Cast_Error for a cast.
 */
#include "foundations/values/bounded_int.hpp"

#include <string>

#include "foundations/error.hpp"

namespace korvu::bounded_int {
namespace {

error::query out_of_bounds(std::string_view digits) {
  return error::query(error::Wrong_Args, "int value: " + std::string(digits) + " is out of bounds");
}

}  // namespace

void throw_out_of_bounds(std::int64_t value) { throw out_of_bounds(std::to_string(value)); }

std::int32_t int_of_string(std::string_view text) {
  if (const auto value = narrow(integer::of_string(text))) return *value;
  throw out_of_bounds(text);
}

std::int32_t int_of_integer(const integer& value) {
  if (const auto narrowed = narrow(value)) return *narrowed;
  throw error::query(error::Cast_Error,
                     "Cannot cast integer : " + value.to_string() + " into an int");
}

std::int32_t int_of_decimal(const decimal& value) {
  // A fraction such as 5/2 throws inside `to_integer`; the line below is for whole values out of
  // range, such as 2^30.
  if (const auto narrowed = narrow(value.to_integer())) return *narrowed;
  throw_not_an_int(value);
}

}  // namespace korvu::bounded_int

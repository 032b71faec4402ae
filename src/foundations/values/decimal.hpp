// xs:decimal: an exact rational number.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundations/values/integer.hpp"

namespace korvu {

class decimal {
 public:
  decimal(const integer& value = 0);
  // Requires an optional sign and digits with an optional point.
  static decimal of_string(std::string_view text);

  // Rounded to 18 fraction digits.
  std::string to_string() const;
  double to_double() const;
  // Throws Cast_Error unless the value is integral.
  integer to_integer() const;

  friend decimal operator+(const decimal& a, const decimal& b);
  friend decimal operator-(const decimal& a, const decimal& b);
  friend decimal operator*(const decimal& a, const decimal& b);
  friend decimal operator/(const decimal& a, const decimal& b);
  // Has the sign of the divisor.
  friend decimal operator%(const decimal& a, const decimal& b);
  friend decimal operator-(const decimal& a);
  friend std::strong_ordering operator<=>(const decimal& a, const decimal& b);
  friend bool operator==(const decimal& a, const decimal& b) { return (a <=> b) == 0; }

 private:
  friend class atomic_value;

  // In lowest terms. Prices and the like fit these two fields and never allocate.
  std::int64_t numerator_ = 0;
  std::uint32_t denominator_ = 1;
  ref<const ref_counted> big_;  // set exactly when the value does not fit them
};

}  // namespace korvu

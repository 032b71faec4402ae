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
  decimal() = default;
  decimal(const integer& value) : numerator_(value.small_), big_(value.big_) {}
  // Requires an optional sign and digits with an optional point.
  static decimal of_string(std::string_view text);

  // Rounded to 18 fraction digits.
  std::string to_string() const;
  // In lowest terms: "-5/2", or "3" for an integral value.
  std::string to_fraction_string() const;
  // The double nearest to the text of to_string.
  double to_double() const;
  bool is_integral() const;
  // Throws Cast_Error unless the value is integral.
  integer to_integer() const;
  std::size_t hash() const;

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
  friend struct big_number;

  __extension__ using wide = __int128;

  // Requires a denominator other than zero.
  static decimal of_fraction(wide numerator, wide denominator);
  // The numerator over the product of this denominator and that of `other`.
  wide scaled_by(const decimal& other) const { return wide{numerator_} * other.denominator_; }

  // In lowest terms. Prices and the like fit these two fields and never allocate.
  std::int64_t numerator_ = 0;
  std::uint32_t denominator_ = 1;
  ref<const ref_counted> big_;  // set exactly when the value does not fit them
};

// The failure of a cast to xs:integer or xs:int.
[[noreturn]] void throw_not_an_int(const decimal& value);

}  // namespace korvu

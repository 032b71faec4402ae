// Each operation tries the machine word first and turns to GMP when that overflows.
#include "foundations/values/integer.hpp"

#include <charconv>

#include "foundations/error.hpp"
#include "foundations/values/big_number.hpp"
#include "foundations/values/lexical_forms.hpp"

namespace korvu {

void throw_division_by_zero() { throw error::query(error::Wrong_Args, "Division by zero"); }

integer integer::of_string(std::string_view text) {
  // `from_chars` accepts a minus sign but no plus sign.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int64_t word = 0;
  if (std::from_chars(text.begin(), text.end(), word).ec == std::errc()) return word;
  // Given well-formed text, this is reached only when the number overflows a word.
  return big_number::to_integer(big_number::of_digits(text));
}

std::string integer::to_string() const {
  return big_ ? big_number::of(*this).get_str() : std::to_string(small_);
}

double integer::to_double() const {
  // GMP's own conversion truncates, where reading the digits rounds to nearest.
  return big_ ? datatypes::parse_double(to_string()).value() : static_cast<double>(small_);
}

integer operator+(const integer& a, const integer& b) {
  std::int64_t sum = 0;
  // The small fields are read only when neither operand is boxed, so the order of these tests
  // matters.
  if (!a.big_ && !b.big_ && !__builtin_add_overflow(a.small_, b.small_, &sum)) return sum;
  return big_number::to_integer(big_number::of(a) + big_number::of(b));
}

integer operator-(const integer& a, const integer& b) {
  std::int64_t difference = 0;
  if (!a.big_ && !b.big_ && !__builtin_sub_overflow(a.small_, b.small_, &difference))
    return difference;
  return big_number::to_integer(big_number::of(a) - big_number::of(b));
}

integer operator*(const integer& a, const integer& b) {
  std::int64_t product = 0;
  if (!a.big_ && !b.big_ && !__builtin_mul_overflow(a.small_, b.small_, &product)) return product;
  return big_number::to_integer(big_number::of(a) * big_number::of(b));
}

integer operator/(const integer& a, const integer& b) {
  if (b == 0) throw_division_by_zero();
  // Leaves only positive divisors to the code below, which also keeps the lowest word from being
  // divided by -1, an overflow.
  if (b < 0) return -(a / -b);
  // The machine rounds toward zero, so a negative remainder takes one more off: -7 / 2 is -3 - 1 =
  // -4.
  if (!a.big_ && !b.big_) return a.small_ / b.small_ - (a.small_ % b.small_ < 0 ? 1 : 0);
  mpz_class quotient = big_number::of(a);
  // Rounding down matches the small case, since the divisor is positive by now.
  mpz_fdiv_q(quotient.get_mpz_t(), quotient.get_mpz_t(), big_number::of(b).get_mpz_t());
  return big_number::to_integer(std::move(quotient));
}

// Not negative because of how the quotient is rounded: -7 % 2 is -7 - (-4 * 2) = 1.
integer operator%(const integer& a, const integer& b) { return a - a / b * b; }

// Goes through the checked subtraction, so negating the lowest word gives a big value instead of
// overflowing.
integer operator-(const integer& a) { return 0 - a; }

std::strong_ordering operator<=>(const integer& a, const integer& b) {
  if (!a.big_ && !b.big_) return a.small_ <=> b.small_;
  return cmp(big_number::of(a), big_number::of(b)) <=> 0;
}

}  // namespace korvu

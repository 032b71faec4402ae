// Two small decimals are combined in 128 bits, which cannot overflow; anything else goes to GMP.
#include "foundations/values/decimal.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "foundations/error.hpp"
#include "foundations/hashing.hpp"
#include "foundations/utilities.hpp"
#include "foundations/values/big_number.hpp"
#include "foundations/values/lexical_forms.hpp"

namespace korvu {
namespace {

constexpr std::size_t printed_fraction_digits = 18;
// Ten to the power of `printed_fraction_digits`; the two have to change together.
constexpr std::int64_t printed_scale = 1'000'000'000'000'000'000;

// So many digits always fit a machine word.
constexpr std::size_t word_digits = 18;

template <typename Narrow, typename Wide>
bool fits(Wide value) {
  // A value that does not fit is altered by the cast and no longer equals itself. A negative one
  // therefore never fits an unsigned type.
  return value == static_cast<Narrow>(value);
}

// Euclid's algorithm; the denominator must not be zero. For 6/4 the divisor goes from 4 to 2,
// which leaves 3/2. Zero over anything becomes 0/1.
template <typename Whole>
void reduce(Whole& numerator, Whole& denominator) {
  Whole divisor = denominator;
  for (Whole rest = numerator % divisor; rest != 0;) rest = std::exchange(divisor, rest) % rest;
  // Remainders take the sign of the numerator, so for -6/4 the divisor ends as -2. Dividing by
  // that would make the denominator negative.
  if (divisor < 0) divisor = -divisor;
  numerator /= divisor;
  denominator /= divisor;
}

template <typename Wide>
mpz_class big_of_wide(Wide value) {
  // The upper half carries the sign and the lower half is added unsigned: -1 is -1 * 2^64 + (2^64
  // - 1).
  return (mpz_class(static_cast<std::int64_t>(value >> 64)) << 64) +
         static_cast<std::uint64_t>(value);
}

decimal of_long_text(std::string_view text) {
  std::string digits(text);
  std::size_t fraction_digits = 0;
  if (const std::size_t point = digits.find('.'); point != std::string::npos) {
    digits.erase(point, 1);
    // A sign counts in both the size and the position, so it cancels out: "-12.50" becomes "-1250"
    // with 5 - 3 = 2 fraction digits.
    fraction_digits = digits.size() - point;
  }
  mpq_class value(big_number::of_digits(digits));
  mpz_ui_pow_ui(value.get_den_mpz_t(), 10, fraction_digits);
  // Setting the denominator directly leaves -1250/100 unreduced, and GMP's rational functions
  // expect lowest terms, here -25/2.
  value.canonicalize();
  return big_number::to_decimal(std::move(value));
}

// `whole` and `fraction` are digits, the latter without its leading zeros.
std::string spell(bool negative, const std::string& whole, std::string fraction) {
  // The fraction was printed as a number and lost its leading zeros. That of 0.05 arrives with
  // seventeen digits and gets one zero back.
  fraction.insert(0, printed_fraction_digits - fraction.size(), '0');
  fraction.resize(kmisc::remove_trailing(fraction, '0').size());
  return (negative ? "-" : "") + whole + "." + fraction;
}

}  // namespace

void throw_not_an_int(const decimal& value) {
  throw error::query(error::Cast_Error,
                     "Cannot cast decimal : " + value.to_fraction_string() + " into an int");
}

decimal decimal::of_fraction(wide numerator, wide denominator) {
  // Division by a negative decimal brings a negative denominator. The sign moves to the numerator,
  // since the stored denominator is unsigned and comparison relies on it being positive.
  if (denominator < 0) return of_fraction(-numerator, -denominator);
  if (fits<std::int64_t>(numerator) && fits<std::int64_t>(denominator)) {
    // Division is several times faster in one word.
    auto top = static_cast<std::int64_t>(numerator);
    auto bottom = static_cast<std::int64_t>(denominator);
    reduce(top, bottom);
    numerator = top;
    denominator = bottom;
  } else {
    reduce(numerator, denominator);
  }
  // Tested only after reducing, so that a value is boxed when its lowest terms do not fit, not
  // because its operands were large.
  if (!fits<std::int64_t>(numerator) || !fits<std::uint32_t>(denominator)) {
    big_number::reserve(256);
    return big_number::to_decimal({big_of_wide(numerator), big_of_wide(denominator)});
  }
  decimal result;
  result.numerator_ = static_cast<std::int64_t>(numerator);
  result.denominator_ = static_cast<std::uint32_t>(denominator);
  return result;
}

decimal decimal::of_string(std::string_view text) {
  // The limit counts a sign and a point as well, so what is left has at most 18 digits and cannot
  // overflow below.
  if (text.size() > word_digits) return of_long_text(text);
  std::int64_t digits = 0;
  // Multiplying zero by ten keeps it zero, so digits before the point do not count. "-2.50" ends
  // with 250 and a scale of 100, which gives -5/2; without a point the scale is raised to 1 at the
  // end.
  std::int64_t scale = 0;  // until the point is met
  for (const char c : text) {
    if (c == '.') {
      scale = 1;
    } else if (c != '+' && c != '-') {
      digits = digits * 10 + (c - '0');
      scale *= 10;
    }
  }
  return of_fraction(text.starts_with('-') ? -digits : digits, std::max<std::int64_t>(scale, 1));
}

std::string decimal::to_string() const {
  // The magnitude is scaled to a whole number, with halves rounded up.
  if (big_) {
    const mpq_class value = big_number::of(*this);
    // Adding half the divisor before the division does the rounding, so 2/3 ends in a 7. Working
    // on the magnitude rounds halves away from zero for negative values too.
    const mpz_class scaled =
        (abs(value.get_num()) * printed_scale * 2 + value.get_den()) / (value.get_den() * 2);
    return spell(value < 0, mpz_class(scaled / printed_scale).get_str(),
                 mpz_class(scaled % printed_scale).get_str());
  }
  // Widened before it is negated, because the lowest 64-bit value has no positive counterpart in
  // 64 bits.
  const wide magnitude = numerator_ < 0 ? -wide{numerator_} : wide{numerator_};
  // At most 2^63 times 10^18 times 2, which stays below 2^124.
  const wide scaled = (magnitude * printed_scale * 2 + denominator_) / (wide{denominator_} * 2);
  return spell(numerator_ < 0, std::to_string(static_cast<std::uint64_t>(scaled / printed_scale)),
               std::to_string(static_cast<std::uint64_t>(scaled % printed_scale)));
}

std::string decimal::to_fraction_string() const { return big_number::of(*this).get_str(); }

double decimal::to_double() const {
  // When the text is exact and both parts are exact doubles, their quotient is already the nearest.
  constexpr std::int64_t exact = std::int64_t{1} << std::numeric_limits<double>::digits;
  // A denominator that divides 10^18 has a fraction that ends within the printed digits. 5/2 takes
  // this path, while 1/3 goes through its rounded text.
  if (!big_ && -exact <= numerator_ && numerator_ <= exact && printed_scale % denominator_ == 0)
    return static_cast<double>(numerator_) / denominator_;
  return datatypes::parse_double(to_string()).value();
}

bool decimal::is_integral() const {
  return big_ ? big_number::of(*this).get_den() == 1 : denominator_ == 1;
}

integer decimal::to_integer() const {
  if (!is_integral()) throw_not_an_int(*this);
  integer result(numerator_);
  // The box holds a rational whose denominator is 1 here, so the integer can share it without a
  // copy.
  result.big_ = big_;
  return result;
}

std::size_t decimal::hash() const {
  // Equal values have the same lowest terms and the same form, small or big, and so hash alike.
  return big_ ? hash_of(to_fraction_string()) : hash_of(numerator_, denominator_);
}

decimal operator+(const decimal& a, const decimal& b) {
  if (a.big_ || b.big_) return big_number::to_decimal(big_number::of(a) + big_number::of(b));
  // 1/2 + 1/3 is (3 + 2) / 6. Each product stays below 2^96, so the sum fits 128 bits.
  return decimal::of_fraction(a.scaled_by(b) + b.scaled_by(a),
                              decimal::wide{a.denominator_} * b.denominator_);
}

decimal operator-(const decimal& a, const decimal& b) { return a + -b; }

decimal operator*(const decimal& a, const decimal& b) {
  if (a.big_ || b.big_) return big_number::to_decimal(big_number::of(a) * big_number::of(b));
  return decimal::of_fraction(decimal::wide{a.numerator_} * b.numerator_,
                              decimal::wide{a.denominator_} * b.denominator_);
}

decimal operator/(const decimal& a, const decimal& b) {
  // `of_fraction` must not be given a zero denominator, and the divisor's numerator becomes one
  // below.
  if (b == decimal()) throw_division_by_zero();
  if (a.big_ || b.big_) return big_number::to_decimal(big_number::of(a) / big_number::of(b));
  // Dividing by a fraction swaps its parts: 1/2 by 3/4 is 4/6, reduced to 2/3.
  return decimal::of_fraction(a.scaled_by(b), b.scaled_by(a));
}

decimal operator%(const decimal& a, const decimal& b) {
  if (b == decimal()) throw_division_by_zero();
  if (a.big_ || b.big_) {
    const mpq_class quotient = big_number::of(a / b);
    mpz_class floor;
    // Rounding down rather than toward zero is what gives the result the sign of the divisor.
    mpz_fdiv_q(floor.get_mpz_t(), quotient.get_num_mpz_t(), quotient.get_den_mpz_t());
    return a - b * big_number::to_integer(std::move(floor));
  }
  const decimal::wide divisor = b.scaled_by(a);
  // Both operands are brought to one denominator. For -7/2 by 2 that is -7 and 4: the first
  // remainder is -3, adding 4 gives 1, and the result is 1/2. The last remainder undoes the
  // addition where it was not needed.
  return decimal::of_fraction((a.scaled_by(b) % divisor + divisor) % divisor,
                              decimal::wide{a.denominator_} * b.denominator_);
}

decimal operator-(const decimal& a) {
  if (a.big_) return big_number::to_decimal(-big_number::of(a));
  // Widened first, so that the lowest numerator can be negated; the result then goes into a box.
  return decimal::of_fraction(-decimal::wide{a.numerator_}, a.denominator_);
}

std::strong_ordering operator<=>(const decimal& a, const decimal& b) {
  if (a.big_ || b.big_) return cmp(big_number::of(a), big_number::of(b)) <=> 0;
  // Cross-multiplying keeps the order because denominators are positive: 1/2 and 2/3 compare as 3
  // and 4.
  return a.scaled_by(b) <=> b.scaled_by(a);
}

}  // namespace korvu

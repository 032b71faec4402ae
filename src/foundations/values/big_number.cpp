#include "foundations/values/big_number.hpp"

#include <limits>
#include <new>

#include "foundations/error.hpp"

namespace korvu {
namespace {

// Ten million digits. A runaway computation that squares its result gets here within a second.
constexpr std::size_t max_bits = std::size_t{1} << 25;

// A generous bound on the operands, result and scratch space of one operation, for each byte of its
// larger operand.
constexpr std::size_t working_space_factor = 32;

using boxed_rational = boxed<mpq_class>;

std::size_t bits_of(const mpq_class& value) {
  return mpz_sizeinbase(value.get_num_mpz_t(), 2) + mpz_sizeinbase(value.get_den_mpz_t(), 2);
}

const mpq_class& unbox(const ref<const ref_counted>& box) {
  const mpq_class& value = static_cast<const boxed_rational&>(*box).value;
  big_number::reserve(bits_of(value));
  return value;
}

ref<const ref_counted> box(mpq_class value) {
  big_number::reserve(bits_of(value));
  return make_ref<boxed_rational>(std::move(value));
}

}  // namespace

void big_number::reserve(std::size_t bits) {
  if (bits > max_bits) throw error::query(error::Wrong_Args, "Number too large");
  // Volatile, or the compiler would drop the allocation.
  void* volatile probe = ::operator new(bits / 8 * working_space_factor + 2048);
  ::operator delete(probe);
}

mpz_class big_number::of(const integer& value) {
  if (value.big_) return unbox(value.big_).get_num();
  reserve(64);
  return value.small_;
}

mpq_class big_number::of(const decimal& value) {
  if (value.big_) return unbox(value.big_);
  reserve(96);
  return {value.numerator_, value.denominator_};
}

mpz_class big_number::of_digits(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  const std::string digits(text);
  reserve(digits.size() * 10 / 3);
  return mpz_class(digits, 10);
}

integer big_number::to_integer(mpz_class value) {
  if (value.fits_slong_p()) return value.get_si();
  mpq_class rational;
  rational.get_num().swap(value);
  integer result;
  result.big_ = box(std::move(rational));
  return result;
}

decimal big_number::to_decimal(mpq_class value) {
  decimal result;
  if (value.get_num().fits_slong_p() &&
      value.get_den() <= std::numeric_limits<std::uint32_t>::max()) {
    result.numerator_ = value.get_num().get_si();
    result.denominator_ = static_cast<std::uint32_t>(value.get_den().get_ui());
  } else {
    result.big_ = box(std::move(value));
  }
  return result;
}

}  // namespace korvu

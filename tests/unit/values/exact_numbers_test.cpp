/*
 * Checks that integers and decimals stay exact when they outgrow a machine word, and that bounded
 * ints report what falls outside their range. One list of boundary values feeds the integer
 * division test and the decimal arithmetic test, which pair its values and check laws of
 * arithmetic instead of stored results. Errors are compared as text through failure_of. The last
 * test needs a process of its own, since it lowers a memory limit.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/assertion.hpp"
#include "foundations/values/bounded_int.hpp"
#include "support/failures.hpp"

namespace korvu {
namespace {

using test::failure_of;

decimal exactly(std::string_view text) { return decimal::of_string(text); }

// Values on both sides of the limits of the small forms.
std::vector<integer> boundary_integers() {
  // Zero is left out because the callers divide by these values. The negation of
  // 9223372036854775808 is INT64_MIN, which fits in 64 bits although its positive counterpart does
  // not.
  std::vector<integer> values;
  for (const char* digits : {"1", "7", "4294967295", "4294967296", "9223372036854775807",
                             "9223372036854775808", "100000000000000000000000000003"}) {
    values.push_back(integer::of_string(digits));
    values.push_back(-values.back());
  }
  return values;
}

TEST(Integer, CrossesTheMachineWordInBothDirections) {
  const integer top = integer::of_string("+9223372036854775807");
  EXPECT_EQ((top + 1).to_string(), "9223372036854775808");
  EXPECT_EQ((top + 1 - 1).to_int64(), INT64_MAX);
  EXPECT_EQ((-(top + 1)).to_int64(), INT64_MIN);
  EXPECT_EQ((integer(INT64_MIN) / -1).to_string(), "9223372036854775808");
  EXPECT_EQ((top * top).to_string(), "85070591730234615847396907784232501249");
  EXPECT_EQ(integer::of_string("-000000000000000000000000010").to_int64(), -10);
  // Just above the midpoint of two doubles, which truncation would miss.
  EXPECT_EQ(integer::of_string("18446744073709553665").to_double(), 18446744073709555712.0);
}

TEST(Integer, DivisionIsEuclidean) {
  // Truncation would give -3 and 3. Here 1 remains both times: -7 = 2 * -4 + 1 and -7 = -2 * 4 +
  // 1.
  EXPECT_EQ(integer(-7) / 2, -4);
  EXPECT_EQ(integer(-7) / -2, 4);
  for (const integer& a : boundary_integers()) {
    for (const integer& b : boundary_integers()) {
      const integer remainder = a % b;
      EXPECT_TRUE(0 <= remainder && remainder < (b < 0 ? -b : b))
          << a.to_string() << " mod " << b.to_string();
    }
  }
}

TEST(Decimal, IsWrittenWithAtMostEighteenRoundedFractionDigits) {
  // Halves round away from zero: a 5 in the nineteenth place becomes a 1 in the eighteenth. The
  // carry may reach the whole part, as in 10.0, and a negative value that rounds to nothing keeps
  // its sign.
  const std::pair<decimal, const char*> table[] = {
      {exactly("0"), "0.0"},
      {exactly("5."), "5.0"},
      {exactly("-.5"), "-0.5"},
      {exactly("+12.340"), "12.34"},
      {exactly("1") / exactly("3"), "0.333333333333333333"},
      {exactly("-2") / exactly("3"), "-0.666666666666666667"},
      {exactly("9.9999999999999999995"), "10.0"},
      {exactly("0.0000000000000000005"), "0.000000000000000001"},
      {exactly("-0.00000000000000000001"), "-0.0"},
      {exactly("-9223372036854775808"), "-9223372036854775808.0"},
      {exactly("123456789012345678901234567890.5"), "123456789012345678901234567890.5"},
  };
  for (const auto& [value, text] : table) {
    EXPECT_EQ(value.to_string(), text);
    EXPECT_EQ(value.to_double(), std::strtod(text, nullptr)) << text;
  }
}

void expect_exact_arithmetic(const decimal& a, const decimal& b) {
  SCOPED_TRACE(a.to_fraction_string() + " and " + b.to_fraction_string());
  const decimal zero;
  // Hashes agree only if equal values have one form.
  EXPECT_EQ((a + b - b).hash(), a.hash());
  EXPECT_EQ((a * b / b).hash(), a.hash());
  EXPECT_EQ(a < b, a - b < zero);
  const decimal remainder = a % b;
  // Unlike the integer remainder, this one takes the sign of the divisor: 1 % -7 is -6, since 1 =
  // -7 * -1 - 6. The range and the integral quotient below together admit just one remainder.
  EXPECT_TRUE(b > zero ? zero <= remainder && remainder < b : b < remainder && remainder <= zero);
  EXPECT_TRUE(((a - remainder) / b).is_integral());
}

TEST(Decimal, SmallAndLargeFormsComputeAlike) {
  EXPECT_EQ(exactly("0.1") + exactly("0.2"), exactly("0.3"));
  std::vector<decimal> values;
  // The last two denominators lie just below and just above 2^32.
  for (const integer& numerator : boundary_integers())
    for (const std::int64_t denominator : {1L, 10L, 4294967291L, 4294967311L})
      values.push_back(decimal(numerator) / integer(denominator));
  for (const decimal& a : values)
    for (const decimal& b : values) expect_exact_arithmetic(a, b);
}

TEST(ExactNumbers, ReportWhatTheyCannotCompute) {
  using namespace bounded_int;
  const integer large = 1099511627776;
  EXPECT_EQ(int_of_string("-1073741824"), min);
  EXPECT_EQ(failure_of([] { int_of_string("+01073741824"); }),
            "Wrong_Args: int value: +01073741824 is out of bounds");
  // The product is 2^32, which would wrap to 0 in 32 bits; the message must show the true value.
  EXPECT_EQ(failure_of([] { multiply(65536, 65536); }),
            "Wrong_Args: int value: 4294967296 is out of bounds");
  EXPECT_EQ(failure_of([] { divide(min, -1); }),
            "Wrong_Args: int value: 1073741824 is out of bounds");
  EXPECT_EQ(failure_of([] { exactly("-2.5").to_integer(); }),
            "Cast_Error: Cannot cast decimal : -5/2 into an int");
  EXPECT_EQ(failure_of([&] { int_of_decimal(large); }),
            "Cast_Error: Cannot cast decimal : 1099511627776 into an int");
  EXPECT_EQ(failure_of([&] { int_of_integer(large); }),
            "Cast_Error: Cannot cast integer : 1099511627776 into an int");
  for (const std::string& failure :
       {failure_of([] { modulo(1, 0); }), failure_of([&] { large % 0; }),
        failure_of([] { exactly("1") / decimal(); }), failure_of([] { exactly("1") % decimal(); })})
    EXPECT_EQ(failure, "Wrong_Args: Division by zero");
}

[[noreturn]] void square_for_ever() {
  // The number of digits about doubles with each round (3, 9, 81, 6561), and only an exception
  // ends the loop.
  for (integer value = 3;;) value = value * value;
}

TEST(ExactNumbers, RunawayGrowthIsAnError) {
  EXPECT_EQ(failure_of(square_for_ever), "Wrong_Args: Number too large");
}

// AddressSanitizer cannot run under a limit on the address space.
#ifndef KORVU_ADDRESS_SANITIZER
void square_with_little_memory() {
  rlim_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  // The first field of statm is the size of the address space in pages, so the limit leaves 2 MiB
  // for growth.
  const rlim_t bytes = pages * getpagesize() + (2 << 20);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
  try {
    square_for_ever();
  } catch (const std::bad_alloc&) {
    // Only bad_alloc leads to exit code 0. _Exit runs no destructors or exit handlers, which might
    // need memory themselves.
    std::_Exit(0);
  }
}

TEST(ExactNumbersDeathTest, ExhaustedMemoryIsAnException) {
  EXPECT_EXIT(square_with_little_memory(), testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace korvu

// The form of an integer or a decimal that outgrew its machine words. Only those two include this.
//
// GMP aborts the process when it cannot allocate, and its allocation hooks may not throw. So every
// computation is announced to `reserve` first, which fails in the ordinary way instead.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "foundations/values/decimal.hpp"

namespace korvu {

// Converts between the exact types and GMP's. Both types box a rational, so that they can share it.
struct big_number {
  // Reserve room for the copy and for one operation on it.
  static mpz_class of(const integer& value);
  static mpq_class of(const decimal& value);
  // Requires an optional sign and digits.
  static mpz_class of_digits(std::string_view text);

  // These give the small form wherever it fits.
  static integer to_integer(mpz_class value);
  static decimal to_decimal(mpq_class value);

  // Throws Wrong_Args for an absurd size, and std::bad_alloc unless there is memory to compute with
  // numbers of that many bits.
  static void reserve(std::size_t bits);
};

}  // namespace korvu

// xs:integer: unbounded. A value that fits a machine word is held in one and never allocates.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/ref.hpp"

namespace korvu {

class integer {
 public:
  integer(std::int64_t value = 0) : small_(value) {}
  // Requires an optional sign and digits.
  static integer of_string(std::string_view text);

  std::string to_string() const;
  double to_double() const;
  std::optional<std::int64_t> to_int64() const {
    return big_ ? std::nullopt : std::optional(small_);
  }

  friend integer operator+(const integer& a, const integer& b);
  friend integer operator-(const integer& a, const integer& b);
  friend integer operator*(const integer& a, const integer& b);
  // Euclidean: the remainder is never negative.
  friend integer operator/(const integer& a, const integer& b);
  friend integer operator%(const integer& a, const integer& b);
  friend integer operator-(const integer& a);
  friend std::strong_ordering operator<=>(const integer& a, const integer& b);
  friend bool operator==(const integer& a, const integer& b) { return (a <=> b) == 0; }

 private:
  friend class atomic_value;
  friend class decimal;
  friend struct big_number;

  std::int64_t small_;
  ref<const ref_counted> big_;  // set exactly when the value does not fit small_
};

// The failure of division and modulo on all three exact types.
[[noreturn]] void throw_division_by_zero();

}  // namespace korvu

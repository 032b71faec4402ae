// How often something may occur, and arithmetic on such bounds.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <limits>
#include <string>

namespace korvu {

// A count, or unbounded, which compares above every count.
class occurrence_bound {
 public:
  constexpr occurrence_bound(std::int64_t count) : count_(count) {}
  static constexpr occurrence_bound unbounded() { return infinite; }

  constexpr bool is_unbounded() const { return count_ == infinite; }
  constexpr std::int64_t count() const { return count_; }

  constexpr auto operator<=>(const occurrence_bound&) const = default;

 private:
  static constexpr std::int64_t infinite = std::numeric_limits<std::int64_t>::max();
  std::int64_t count_;
};

struct occurrence_range {
  occurrence_bound min;
  occurrence_bound max;

  constexpr bool allows(std::int64_t count) const { return min <= count && max >= count; }
  constexpr bool operator==(const occurrence_range&) const = default;
};

namespace occurrence {

inline constexpr occurrence_bound unbounded = occurrence_bound::unbounded();
inline constexpr occurrence_range one{1, 1};
inline constexpr occurrence_range optional{0, 1};
inline constexpr occurrence_range star{0, unbounded};
inline constexpr occurrence_range plus{1, unbounded};

// A sum or product too large to count is unbounded.
occurrence_bound ub_add(occurrence_bound a, occurrence_bound b);
// Zero times unbounded is zero for ub_mult, and unbounded for mult.
occurrence_bound ub_mult(occurrence_bound a, occurrence_bound b);
occurrence_bound mult(occurrence_bound a, occurrence_bound b);
// bound - n, not below zero.
occurrence_bound minus(std::int64_t n, occurrence_bound bound);

std::string string_of_occurs(occurrence_bound bound);

// Widens a range to a minimum of 0 or 1 and a maximum of 0, 1 or unbounded.
occurrence_range approximate_occurrences(occurrence_range range);

}  // namespace occurrence
}  // namespace korvu

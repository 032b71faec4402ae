/*
 * Does arithmetic on occurrence bounds, where unbounded is stored as the largest 64-bit integer
 * and overflow saturates to it.
 */
#include "foundations/occurrence.hpp"

namespace korvu::occurrence {

occurrence_bound ub_add(occurrence_bound a, occurrence_bound b) {
  std::int64_t sum = 0;
  // Unbounded needs no test of its own: adding 0 leaves the maximum, and adding 1 overflows.
  return __builtin_add_overflow(a.count(), b.count(), &sum) ? unbounded : sum;
}

occurrence_bound ub_mult(occurrence_bound a, occurrence_bound b) {
  std::int64_t product = 0;
  return __builtin_mul_overflow(a.count(), b.count(), &product) ? unbounded : product;
}

occurrence_bound mult(occurrence_bound a, occurrence_bound b) {
  return a.is_unbounded() || b.is_unbounded() ? unbounded : ub_mult(a, b);
}

occurrence_bound minus(std::int64_t n, occurrence_bound bound) {
  // Without the test, unbounded less 1 would turn into a huge finite count.
  return bound.is_unbounded() ? unbounded : std::max<std::int64_t>(bound.count() - n, 0);
}

std::string string_of_occurs(occurrence_bound bound) {
  return bound.is_unbounded() ? "unbounded" : std::to_string(bound.count());
}

occurrence_range approximate_occurrences(occurrence_range range) {
  // For example, {2, 5} becomes {1, unbounded}, while {0, 1} stays as it is.
  return {std::min<occurrence_bound>(range.min, 1), range.max <= 1 ? range.max : unbounded};
}

}  // namespace korvu::occurrence

/*
 * Turns a comparison of positions with numbers into runs of positions without testing each
 * position. Each number is first rounded to a nearby position, and exact comparisons around that
 * guess then settle where the comparison starts or stops holding. The results for the single
 * numbers are joined so that a position counts if any number accepts it. With no numbers, every
 * comparison gives no runs.
 */
#include "evaluation/fused/position_runs.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>

#include "evaluation/cast.hpp"
#include "foundations/values/comparisons.hpp"

namespace korvu::fused {
namespace {

using arithmetic::comparison;

// One number and the exact comparisons of positions with it.
class number_bound {
 public:
  // Keeps references to the namespaces and the number, so both must outlive the bound. With a size
  // of 10, the number 3.7 gives a guess of 3, -2 gives 0 and 50 gives 10.
  number_bound(const nsenv& namespaces, const atomic_value& number, std::size_t size)
      : namespaces_(namespaces), number_(number), size_(size) {
    const double near = cast::eval_cast(namespaces, AtomicDouble, number).get<AtomicDouble>();
    is_nan_ = std::isnan(near);
    // The whole part of the number as a position, which is off by at most one. NaN, which no
    // position equals, is taken as 0, since converting it would be undefined.
    near_ = !(near > 0) ? 0 : near >= static_cast<double>(size) ? size : std::size_t(near);
  }

  bool is_nan() const { return is_nan_; }

  // The position is cast to the number's type, not the number to an integer, which would lose the
  // fraction of 2.5.
  std::partial_ordering compared_with(std::size_t position) const {
    const atomic_value whole = atomic_value::build<AtomicInteger>(std::int64_t(position));
    if (number_.type() == AtomicInteger) return whole <=> number_;
    return cast::eval_cast(namespaces_, number_.type(), whole) <=> number_;
  }

  // The position that equals the number, or none.
  std::optional<std::size_t> equal_position() const {
    if (is_nan_) return std::nullopt;
    // Tries the guess and its neighbours, from 1 up to the size. Raising the guess to at least 2
    // before subtracting keeps the unsigned start from falling below 1.
    for (std::size_t position = std::max<std::size_t>(near_, 2) - 1;
         position <= std::min(near_ + 1, size_); ++position) {
      if (compared_with(position) == 0) return position;
    }
    return std::nullopt;
  }

  // How many positions from the first compare so with the number; which holds of a first run.
  std::size_t leading(comparison which) const {
    // Expects `<` or `<=`; anything else is treated as `<=`.
    if (is_nan_) return 0;
    const auto holds = [&](std::size_t position) {
      const std::partial_ordering order = compared_with(position);
      return which == comparison::lt ? order < 0 : order <= 0;
    };
    // Moves from the guess to the exact end. For < 3 in a size of 10 the count starts at 3, cannot
    // rise since 4 < 3 fails, and drops to 2 since 3 < 3 fails.
    std::size_t count = near_;
    while (count < size_ && holds(count + 1)) ++count;
    while (count > 0 && !holds(count)) --count;
    return count;
  }

 private:
  const nsenv& namespaces_;
  const atomic_value& number_;
  std::size_t size_;
  bool is_nan_;
  std::size_t near_;
};

// With `>` the positions beyond those that are not greater, and with `>=` beyond those below.
comparison complement_of_rising(comparison which) {
  return which == comparison::gt ? comparison::le : comparison::lt;
}

// Repeated and neighbouring positions join one run: 5, 2, 3, 3 become 2 to 3 and 5 to 5.
std::vector<position_run> of_positions(std::vector<std::size_t> positions) {
  std::sort(positions.begin(), positions.end());
  std::vector<position_run> runs;
  for (const std::size_t position : positions) {
    if (!runs.empty() && runs.back().last + 1 >= position) {
      runs.back().last = std::max(runs.back().last, position);
    } else {
      runs.push_back({position, position});
    }
  }
  return runs;
}

std::vector<position_run> from_to(std::size_t first, std::size_t last) {
  if (first > last) return {};
  return {{first, last}};
}

// `excluded` must be at least 1, or the subtraction would wrap round. Excluding 1 of 5 leaves only
// 2 to 5.
std::vector<position_run> all_but(std::size_t excluded, std::size_t size) {
  std::vector<position_run> runs = from_to(1, excluded - 1);
  if (excluded < size) runs.push_back({excluded + 1, size});
  return runs;
}

std::vector<position_run> unequal(const std::vector<number_bound>& bounds, std::size_t size) {
  std::optional<std::size_t> excluded;
  for (const number_bound& bound : bounds) {
    const std::optional<std::size_t> equal = bound.equal_position();
    // A number that equals no position differs from all of them, and of two different positions
    // each differs from at least one. So in a size of 5, (3, 4) and 2.5 both select 1 to 5, while
    // (3, 3) leaves out 3.
    if (!equal || (excluded && excluded != equal)) return from_to(1, size);
    excluded = equal;
  }
  return excluded ? all_but(*excluded, size) : std::vector<position_run>{};
}

}  // namespace

std::vector<position_run> positions_where(const nsenv& namespaces, comparison which,
                                          std::span<const atomic_value> numbers, std::size_t size) {
  std::vector<number_bound> bounds;
  bounds.reserve(numbers.size());
  for (const atomic_value& number : numbers) bounds.emplace_back(namespaces, number, size);
  switch (which) {
    case comparison::equal: {
      std::vector<std::size_t> positions;
      for (const number_bound& bound : bounds) {
        if (const std::optional<std::size_t> equal = bound.equal_position())
          positions.push_back(*equal);
      }
      return of_positions(std::move(positions));
    }
    case comparison::nequal: return unequal(bounds, size);
    case comparison::lt:
    case comparison::le: {
      // The most generous number decides: < (2, 4) gives 1 and 3 leading positions, so the run is
      // 1 to 3.
      std::size_t leading = 0;
      for (const number_bound& bound : bounds) leading = std::max(leading, bound.leading(which));
      return from_to(1, leading);
    }
    case comparison::gt:
    case comparison::ge: break;
  }
  // Starts beyond the end, which gives no run unless a number lowers it.
  std::size_t first = size + 1;
  for (const number_bound& bound : bounds) {
    // NaN has to be skipped, because its leading count of 0 would select every position here. For
    // > (2, 4) the counts of 2 and 4 make the run begin at 3.
    if (!bound.is_nan()) first = std::min(first, bound.leading(complement_of_rising(which)) + 1);
  }
  return from_to(first, size);
}

}  // namespace korvu::fused

// The positions at which a comparison of the position with some numbers holds, by arithmetic.
//
// A general comparison holds where the position compares so with any one of the numbers: with `=`
// at the numbers that are whole, with `<` below the greatest, with `>` above the least, and with
// `!=` everywhere unless all the numbers are the same whole one. A value comparison is the case of
// one number. Each number is compared exactly, as the comparison would promote the two sides, so
// a decimal just below a whole number selects nothing, and NaN compares false but for `!=`.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "evaluation/builtins/arithmetic.hpp"
#include "foundations/names/nsenv.hpp"
#include "foundations/values/atomic_value.hpp"

namespace korvu::fused {

// From `first` to `last` position, counting from 1.
struct position_run {
  std::size_t first;
  std::size_t last;
};

// Beyond this, a float can stand for several positions.
inline constexpr std::size_t most_exact_positions = std::size_t{1} << 24;

// In increasing order, apart and not adjacent. The numbers are numeric values, and `size` is at
// most `most_exact_positions`.
std::vector<position_run> positions_where(const nsenv& namespaces, arithmetic::comparison which,
                                          std::span<const atomic_value> numbers, std::size_t size);

}  // namespace korvu::fused

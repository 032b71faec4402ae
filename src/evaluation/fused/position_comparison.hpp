// Recognises a predicate that compares the context position with a bound that is the same for every
// item, such as [position() < $k] or [$i = position()], in any form of comparison.
#pragma once

#include <optional>

#include "evaluation/builtins/arithmetic.hpp"
#include "evaluation/fused/shapes.hpp"

namespace korvu::fused {

struct position_comparison {
  arithmetic::comparison which;  // with the position on the left
  cexpr_ptr bound;
  bool converts_untyped;  // an untyped value of the bound compares as a number; else the
                          // comparison decides for itself
};
// The position is $kvu:position, or else computed from the end by the test from `index` (as the
// optimiser leaves it after a reverse step).
std::optional<position_comparison> as_position_comparison(
    survey& facts, const cexpr_ptr& test, const std::optional<uqname>& index = std::nullopt);

}  // namespace korvu::fused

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
};
std::optional<position_comparison> as_position_comparison(survey& facts, const cexpr_ptr& test);

}  // namespace korvu::fused

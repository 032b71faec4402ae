// Recognises a test of the item's place in document order against a node that does not depend on
// the item, as `. >> $x` or `$x >> .` spell it.
#pragma once

#include <optional>

#include "evaluation/survey.hpp"

namespace korvu::fused {

struct order_bound {
  cexpr_ptr bound;   // neither reads the item nor prints nor constructs
  bool keeps_after;  // the nodes after the bound pass, else those before it
};

// The test of a predicate, with the item as $kvu:dot.
std::optional<order_bound> as_order_bound(survey& facts, const cexpr_ptr& test);

}  // namespace korvu::fused

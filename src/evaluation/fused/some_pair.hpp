// Whether some pair of items, one from each of two sequences, compares true: the meaning of a
// general comparison, found in time linear in the two lengths rather than in their product.
//
// The right side is sorted into groups whose items one conversion brings to one type: whole
// numbers and decimals, floats, doubles, untyped values, strings, and each other type. A group
// summarises its converted values in what the operator needs: a hash set for `=`, a first value
// and whether another differs from it for `!=`, the extremes for the orderings. For each left item
// in turn, the groups then tell whether its row holds a pair that compares true.
//
// The plain evaluation compares the rows in order and stops at the first pair that holds or fails.
// So a row is answered from the summaries only where no pair of it can fail, and where the types of
// its pairs are ones that the summaries know. Any other row is compared pair by pair, in order,
// with the plain comparison; the rows before it held no pair and failed nowhere, so the answer and
// the error are those of the plain evaluation.
#pragma once

#include <optional>

#include "datamodel/sequence.hpp"
#include "evaluation/builtins/arithmetic.hpp"
#include "foundations/function_ref.hpp"
#include "foundations/names/nsenv.hpp"

namespace korvu::fused {

// How the two items of a pair meet.
struct pair_rules {
  arithmetic::comparison which;
  // For a typed variant of the operator, the type to which both items are promoted.
  std::optional<atomic_type> promoted_to;
  // Whether an untyped item takes its type from the other item, as in a general comparison.
  bool converts_untyped = true;
};

// `compare` is the plain comparison of two items: it gives their answer or throws their error.
bool some_pair_holds(const nsenv& namespaces, const pair_rules& rules, const sequence& left,
                     const sequence& right, function_ref<bool(const item&, const item&)> compare);

}  // namespace korvu::fused

// Recognisers of the forms that a comparison takes: the existential one of a general comparison,
// with or without the casts of untyped items that the optimiser may leave out, a value comparison
// with its casts, and a typed variant that static typing chose, inside a quantifier for each side
// that may have more than one item. Every fused operation that serves comparisons finds them here,
// so that all the forms of one comparison meet the same fast paths.
#pragma once

#include <optional>

#include "evaluation/fused/shapes.hpp"
#include "evaluation/fused/some_pair.hpp"

namespace korvu::fused {

// The rules of a call of a comparison operator: one of the six generic ones, or a typed variant
// such as op:integer-lt. None for another call.
std::optional<pair_rules> comparison_rules_of(const call_shape& call);

// typeswitch (operand) case $u as xs:untyped return `cast` default ... return $otherwise
struct untyped_switch {
  const cexpr_ptr& operand;
  const uqname& untyped;
  const cexpr_ptr& cast;
  const case_clause<cexpr_ptr>& otherwise;
};
std::optional<untyped_switch> as_untyped_switch(const cexpr_ptr& expression);

// One side of a general comparison: $own, cast after the type of $other if it is untyped.
bool is_cast_after(const cexpr_ptr& expression, const uqname& own, const uqname& other);

// One side of a comparison as the plain evaluation meets it.
struct compared_side {
  cexpr_ptr operand;
  bool is_sequence;          // of which some item must compare true; else one value
  bool is_always_evaluated;  // even where the other side has no item
};

// What a condition compares, and how, in whichever form it takes:
//   some $a in A satisfies some $b in B satisfies op($a', $b'), B not reading $a, nor printing,
//     with the casts of untyped items ($a' and $b') or without them;
//   op(A', B'), a value comparison, each side cast as a string if it is untyped;
//   op(A, B), some $b in B satisfies op(A, $b), or the last inside some $a in A satisfies, in
//     either order, with a generic operator or a typed variant.
// Where `rules.converts_untyped` holds, an untyped item takes the type of the other, as the casts
// of a general comparison make it; otherwise the operator meets the items as the form gives them,
// cast as strings in a value comparison, else as they are.
struct comparison_form {
  call_shape call;  // of the operator
  pair_rules rules;
  compared_side left;   // the first operand of the call
  compared_side right;  // the second
};
std::optional<comparison_form> as_comparison(survey& facts, const cexpr_ptr& condition);

}  // namespace korvu::fused

// Recognisers of the forms that a comparison takes: the existential one of a general comparison,
// with or without the casts of untyped items that the optimiser may leave out, and a single call of
// a comparison operator, generic or typed.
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

// some $a in A satisfies some $b in B satisfies op($a', $b'), where B does not read $a.
struct general_comparison {
  call_shape call;
  pair_rules rules;
  cexpr_ptr left;   // A
  cexpr_ptr right;  // B
};
std::optional<general_comparison> as_general_comparison(survey& facts, const cexpr_ptr& expression);

}  // namespace korvu::fused

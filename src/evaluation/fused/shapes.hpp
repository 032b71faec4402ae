// Recognisers of the core forms that several fused operations share. A query can spell most of
// these forms itself, with variations, so a recogniser checks every part that it relies on.
#pragma once

#include <optional>

#include "evaluation/survey.hpp"

namespace korvu::fused {

bool is_variable(const cexpr_ptr& expression, const uqname& name);
// Null unless the expression is a let of that variable without a declared type.
const CLet* untyped_let_of(const cexpr_ptr& expression, const uqname& variable);
// The operand of a cast to that type, or null.
const cexpr_ptr* cast_operand(const cexpr_ptr& expression, atomic_type type);
bool is_cast_of(const cexpr_ptr& expression, atomic_type type, const uqname& name);
// Whether the case takes exactly one item of the atomic type, or one number.
bool is_case_for(const case_clause<cexpr_ptr>& clause, atomic_type type);
bool is_case_for_numbers(const case_clause<cexpr_ptr>& clause);

// The argument of a call of that function, or null.
const cexpr_ptr* operand_of(const cexpr_ptr& expression, std::string_view uri,
                            std::string_view local);

// f(A, B), or let $a := A return let $b := B return f($a, $b) where nothing else reads $a and $b.
struct call_shape {
  const CCall& source;
  const finfo& location;
  cexpr_list arguments;  // A and B
};
std::optional<call_shape> as_call(const survey& facts, const cexpr_ptr& expression);

// let $kvu:sequence := input return let $kvu:last := count($kvu:sequence) return
// for $kvu:dot at $position in $kvu:sequence return body, less the bindings that were dropped.
// The body does not read $kvu:sequence.
struct focus_loop {
  cexpr_ptr input;
  bool binds_last;
  std::optional<uqname> position;
  cexpr_ptr body;
};
std::optional<focus_loop> as_focus_loop(survey& facts, const cexpr_ptr& expression);

}  // namespace korvu::fused

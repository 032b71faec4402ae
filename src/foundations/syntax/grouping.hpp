// Where a printed surface expression needs parentheses.
//
// Parentheses around a single expression mean nothing, so those of the source are dropped and new
// ones are derived from two scales. The level is the reader's: a loose construct is set off inside
// a tight one even where the grammar could do without. The grip is the grammar's precedence, with
// which an operator holds the operand on either side; it adds the parentheses that the levels miss,
// as in a - (b - c), (a = b) < c and a + (b | c).
#pragma once

#include "foundations/syntax/expr.hpp"

namespace korvu::print {

// From the loosest to the tightest.
// clang-format off
enum class print_level {
  comma_list, sort, or_, and_, unordered, flwr, quantifier, typeswitch, if_, instance_of,
  comparison, range, additive, multiplicative, union_, intersection, unary, conversion,
  relative_path, filter, step, primary,
};
enum class grip {
  none, sort, or_, and_, node_order, keyword, equality, inequality, range, additive,
  multiplicative, union_, intersection, unary, closed,
};
// clang-format on

// What surrounds an expression.
struct place {
  print_level level = print_level::sort;
  grip left = grip::none;  // of the operator just before it
  grip right = grip::none;
  bool is_begun = false;  // its first token is already written
};

// The expression inside any parentheses that hold nothing else.
const expr& ungrouped(const expr& expression);

// These take an ungrouped expression.
bool needs_parentheses(const expr& expression, const place& where);
// The places of the operands with which an operator, a path or a list begins and ends.
place first_operand_place(const expr& expression, const place& where);
place last_operand_place(const expr& expression, const place& where);

// The innermost expression that starts where `expression` does; null behind a parenthesis.
const expr* leftmost(const expr& expression, place where);

}  // namespace korvu::print

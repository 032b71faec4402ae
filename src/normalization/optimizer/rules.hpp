// The rewrite rules that look at nothing but one node and what lies below it.
//
// The rules about unused bindings and document order need to know the scope, so the pass applies
// those itself.
#pragma once

#include <span>

#include "types/typing/typing_env.hpp"

namespace korvu::optim {

struct rule_context {
  const typing_env& typing;
  // False if some part of the node has an effect that must take place.
  bool may_drop_operands;
  // False if the node's type test may be the first use of a constructed node.
  bool may_drop_type_test;
};

// Returns what replaces the node, or null where the rule does not apply. Every rule makes the tree
// smaller, or puts in a name that no rule changes again.
using optim_rule = cexpr_ptr (*)(const rule_context&, const cexpr& node);

// The first rule of a list that applies is the one that is used.
std::span<const optim_rule> untyped_rule_list();
std::span<const optim_rule> typed_rule_list();

// A literal to put in the place of `node`.
cexpr_ptr boolean_literal(const cexpr& node, bool value);

}  // namespace korvu::optim

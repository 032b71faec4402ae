// Rewrites an expression, pass after pass, until nothing changes.
//
// A pass visits each node once, in the order of evaluation, and applies the rules to a node after
// its children. It never walks a subtree again to count uses or to substitute: it notes the lets
// whose variable is used once, and the next pass offers their values to those uses on its way down.
// So a pass takes linear time, and an ordinary query needs only a few.
#pragma once

#include <span>

#include "normalization/optimizer/rules.hpp"
#include "normalization/optimizer/scopes.hpp"

namespace korvu::optim {

struct pass_context {
  const typing_env& typing;
  const prolog_facts& prolog;
  facts unbound;  // of the variables that neither the expression nor the prolog binds
  std::span<const optim_rule> rules;
};

// `parameters` are bound around the expression, to values of which nothing is known.
known_expr fix_point_tree_apply(const pass_context& context, const cexpr_ptr& expression,
                                std::span<const uqname> parameters = {});

}  // namespace korvu::optim

// The optimiser: simplifies core expressions without ever changing an answer.
//
// Its only licences are that an unused or folded-away expression may go unevaluated, so that its
// errors vanish, and that with static typing a "treat as" is believed.
#pragma once

#include "normalization/optimizer/facts.hpp"

namespace korvu {

// An optimiser remembers the prologs that it has seen, because a function can read the variables of
// its caller. It must have seen every function that an expression calls; to extend a context, go on
// with a copy of the optimiser that the context's prolog went through.
class optimizer {
 public:
  // Optimises the functions, the globals and the keys. The statements stay as they are.
  core_module main_toplevel_simplify(const typing_env& typing, core_module module);

  // A statement, in which every free variable is a global.
  cexpr_ptr main_simplify(const typing_env& typing, const cexpr_ptr& statement) const;
  // Updates are not rewritten.
  static const cupdate& main_update_simplify(const cupdate& statement) { return statement; }

 private:
  optim::prolog_facts prolog_;
};

}  // namespace korvu

// The static type of a typeswitch: the union of the types of the cases that can be taken.
#pragma once

#include "types/typing/certainty.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu::typing {

// `node` is a CTypeswitch. Notes the operand and the clauses in `trace`.
model_ptr typeswitch_type(const typing_env& env, const cexpr& node, typing_trace& trace);

// For code that the types say is never reached. Annotates the expression as far as it is
// well-typed, and gives an uncertain none when it is not.
static_type infer_unreachable(const typing_env& env, const cexpr_ptr& expression);

}  // namespace korvu::typing

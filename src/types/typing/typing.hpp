// Static typing: one rule for each kind of core expression.
//
// Every expression that is visited gets its simplified type as its annotation, or none when typing
// it failed. The rules compute types only; whether a type is certain, which is all that the
// optimiser acts on, certainty.hpp decides from what each rule saw.
#pragma once

#include "types/typing/typing_env.hpp"

namespace korvu::typing {

// Throws Static_Type_Error at the first expression that is ill-typed.
model_ptr eval_type_cexpr(const typing_env& env, const cexpr_ptr& expression);
// The same, with the certainty of the type.
static_type infer(const typing_env& env, const cexpr_ptr& expression);

// Types the global variables into the environment, and checks the bodies of the functions.
typing_env type_toplevel(const typing_env& env, const core_module& module);

// Updates have no types yet: this always throws Prototype_Error.
[[noreturn]] void eval_type_cupdate(const typing_env& env, const cupdate& statement);

// Returns `type`, unless it shows that the expression can only be empty or fail although it is not
// written to: that is a Type_Error.
model_ptr check_type(const cexpr_ptr& expression, const model_ptr& type);

}  // namespace korvu::typing

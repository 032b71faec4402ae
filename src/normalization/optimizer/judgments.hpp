// The questions that the typed rules ask before they act.
#pragma once

#include "foundations/syntax/cexpr.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu::optimjudge {

// Null unless typing has visited the node and is certain that its value fits the type. The type
// none, which is within every other, is withheld too: an error must not be folded into a value.
model_ptr get_type_annotation(const cexpr& node);

// False only for an expression that cannot raise an error, once it has passed static typing.
bool can_fail(const cexpr& node);

// False only if no value of `type` matches the sequence type.
bool intersects(const typing_env& env, const model_ptr& type, const datatype& tested);

}  // namespace korvu::optimjudge

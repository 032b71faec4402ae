// The built-in functions whose result type depends on the types of their arguments.
#pragma once

#include <span>

#include "types/typing/certainty.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu::typing {

struct builtin_type_rule {
  // `declared` is the result of the signature that was chosen.
  model_ptr (*type)(const schema& types, const finfo& location,
                    std::span<const static_type> arguments, const model_ptr& declared);
  builtin_certainty certainty;
};

// Null for a function that has no rule.
const builtin_type_rule* lookup_bltin_fctn_type_rule(const rqname& name, std::size_t arity);

}  // namespace korvu::typing

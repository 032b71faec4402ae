// The built-in functions whose result type depends on the types of their arguments.
#pragma once

#include <span>

#include "types/typing/typing_env.hpp"

namespace korvu::typing {

// `declared` is the result of the signature that was chosen.
using builtin_type_rule = static_type (*)(const schema& types, const finfo& location,
                                          std::span<const static_type> arguments,
                                          const static_type& declared);

// Null for a function that has no rule.
builtin_type_rule lookup_bltin_fctn_type_rule(const rqname& name, std::size_t arity);

}  // namespace korvu::typing

// The free variables of core expressions, and their replacement.
//
// Variables are compared as written. A step counts as a use of $kvu:dot. What the body of a called
// function reads of its caller's variables is not visible here.
#pragma once

#include <cstddef>
#include <span>
#include <unordered_set>

#include "foundations/function_ref.hpp"
#include "foundations/syntax/core_module.hpp"

namespace korvu {

using variable_set = std::unordered_set<uqname>;

// Calls `visit` for every free occurrence of a variable, in the order of evaluation.
void for_each_free_use(const cexpr_ptr& expression, function_ref<void(const uqname&)> visit);
variable_set free_variables(const cexpr_ptr& expression);
// Those of the body that are no parameters: the globals, and what it reads of its caller's.
variable_set free_variables(const CDefinedFunction& function);

// The number of free occurrences of `variable`.
std::size_t used_count(const uqname& variable, const cexpr_ptr& expression);

// Whether a binder in `expression` hides a variable of `replacement` from a use of `variable`.
bool would_capture(const cexpr_ptr& replacement, const uqname& variable,
                   const cexpr_ptr& expression);

// Puts `replacement` itself in place of every free occurrence of `variable`; a step that reads it
// becomes "let $kvu:dot := replacement return step". Where that would capture, the result is
// "let $variable := replacement return expression" instead: renaming is no way out, because steps
// and called functions find their variables by name. Returns the same node if nothing was replaced.
cexpr_ptr substitute_var(const cexpr_ptr& replacement, const uqname& variable,
                         const cexpr_ptr& expression);

struct variable_replacement {
  uqname variable;
  cexpr_ptr replacement;
};

// As substitute_var for each entry, in one pass. No replacement may read another entry's variable.
cexpr_ptr substitute_vars(std::span<const variable_replacement> replacements,
                          const cexpr_ptr& expression);

}  // namespace korvu

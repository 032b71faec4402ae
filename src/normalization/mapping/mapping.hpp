// Normalisation: rewrites a parsed query into the core language.
//
// A typing environment that is passed in must hold one signature for each function, so it is one
// in which the generic operators have not been replaced by their typed variants.
#pragma once

#include <span>
#include <vector>

#include "foundations/syntax/core_module.hpp"
#include "foundations/syntax/query_module.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu {

struct normalized_query {
  nsenv namespaces;
  schema types;
  core_module module;
};

struct context_prolog {
  nsenv namespaces;
  typing_env typing;  // holds the schema
  core_module module;
};

// What the namespace declarations and schema imports of a module amount to.
struct static_context {
  nsenv namespaces;
  std::vector<sort_decl> imported;  // a later import's declarations come first
};

namespace mapping {

normalized_query mapFXQuery(const query_module& source);
// Throws Mapping_Failure for a module with statements.
context_prolog map_prolog(const query_module& source);
void check_prolog(const query_module& source);
// A module that extends a context, which stays as it was. The result's environments include the
// context's; its core module holds only what `source` declares.
context_prolog mapFXQueryWithEnv(const query_module& source, const nsenv& namespaces,
                                 const typing_env& typing);
// The same, with the context's declarations and statements before those of `source` in the core
// module. Each module's names resolve in its own namespace declarations, so a query that binds a
// prefix anew leaves the meaning of the context's names as it was.
context_prolog map_extension(const context_prolog& base, const query_module& source);

static_context map_context(std::span<const context_decl> declarations,
                           const nsenv& namespaces = nsenv::empty_nsenv());

cexpr_ptr map_expr(const nsenv& namespaces, const typing_env& typing, const expr_ptr& source);
cupdate map_update(const nsenv& namespaces, const typing_env& typing, const update_ptr& source);

// Whether a variable node of that name is found by descending only through for, let, if, calls,
// sequences and casts.
bool var_in_predicate(const uqname& variable, const cexpr_ptr& predicate);

}  // namespace mapping

namespace maputil {

// An ordinary call: binds each argument to a fresh variable, atomised if its parameter takes atomic
// values. `origin` may be null.
cexpr_ptr map_function_app(const rqname& function, const cexpr_list& arguments,
                           const expr_ptr& origin, const finfo& loc, const typing_env& typing);

}  // namespace maputil
}  // namespace korvu

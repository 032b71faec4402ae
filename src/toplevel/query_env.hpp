// The environments in which a query's statements are typed, optimised and evaluated.
#pragma once

#include <span>

#include "evaluation/eenv.hpp"
#include "normalization/optimizer/optimizer.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu {

struct query_env {
  typing_env types;
  eenv bindings;
  nsenv namespaces;
  optimizer rewriter = {};  // has seen the prolog, if that was optimised
};

// A variable whose value comes from outside the query.
struct external_variable {
  uqname name;
  sequence value;
};

namespace toputils {

// The module's signatures, in which each generic function has given way to its typed variants.
typing_env init_function_signatures(const schema& types, const core_module& module);

// Types and optimises the module's prolog as the settings say, and binds it. The prolog sees the
// external variables, and may hide them.
query_env init_query_env(const schema& types, const nsenv& namespaces, const core_module& module,
                         std::span<const external_variable> externals = {});

// Each has the type xs:AnyType and hides the earlier variables of its name.
void add_global_variables(query_env& env, std::span<const external_variable> externals);

}  // namespace toputils
}  // namespace korvu

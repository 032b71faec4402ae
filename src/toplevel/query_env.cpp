/*
 * Builds the typing environment, variable bindings and optimizer that a query's statements share.
 * init_query_env takes the prolog through typing, optimisation and evaluation in that order, each
 * stage working on what the one before it produced. External variables enter both the types and
 * the bindings, so the two must be extended together.
 */
#include "toplevel/query_env.hpp"

#include <utility>

#include "evaluation/builtins/registry.hpp"
#include "evaluation/xaeval.hpp"
#include "foundations/conf.hpp"
#include "toplevel/pipeline_settings.hpp"
#include "types/typing/typing.hpp"

namespace korvu::toputils {
namespace {

typing_env with_types(typing_env env, std::span<const external_variable> externals) {
  for (const external_variable& variable : externals) {
    env = env.addvar(variable.name, fmkmodel(TypeRefModel{sym::xs_AnyType}));
  }
  return env;
}

eenv with_values(eenv env, std::span<const external_variable> externals) {
  for (const auto& [name, value] : externals) env.addevar(name, value);
  return env;
}

}  // namespace

typing_env init_function_signatures(const schema& types, const core_module& module) {
  typing_env env = typing_env::generate_tenv(types, module);
  for (const bltin::overload& generic : bltin::overload_table()) {
    const rqname name = generic.name();
    // Removed once, before the loop enters the variants under the same name; a removal inside the
    // loop would take out variants already entered.
    env.removefctn(name, generic.arity);
    for (const atomic_type type : generic.variant_types) {
      const rqname variant = generic.variant_name(type);
      // The variant's signature is looked up under its own name, so generate_tenv must already
      // have declared it.
      env.updatefctn(name, generic.arity,
                     {variant, env.getfctn(bogus_finfo, variant, generic.arity)});
    }
  }
  return env;
}

query_env init_query_env(const schema& types, const nsenv& namespaces, const core_module& module,
                         std::span<const external_variable> externals) {
  typing_env typing = with_types(init_function_signatures(types, module), externals);
  // The externals are in place by now, so prolog expressions that use them can be typed.
  if (conf::settings().static_typing_on) typing = typing::type_toplevel(typing, module);
  optimizer rewriter;
  // The optimizer is kept and moved into the result, so statements are later simplified by the one
  // that went through this prolog.
  const core_module prolog =
      conf::settings().optimization_on ? rewriter.main_toplevel_simplify(typing, module) : module;
  eenv bindings = with_values(eenv::generate_eenv(prolog), externals);
  bindings =
      xaeval::eval_toplevel(typing, std::move(bindings), namespaces, prolog, settings().links);
  return {typing, std::move(bindings), namespaces, std::move(rewriter)};
}

void add_global_variables(query_env& env, std::span<const external_variable> externals) {
  env.types = with_types(env.types, externals);
  env.bindings = with_values(std::move(env.bindings), externals);
}

}  // namespace korvu::toputils

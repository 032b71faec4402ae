#include "toplevel/query_env.hpp"

#include <utility>

#include "evaluation/builtins/registry.hpp"
#include "evaluation/xaeval.hpp"
#include "foundations/conf.hpp"

namespace korvu::toputils {

typing_env init_function_signatures(const schema& types, const core_module& module) {
  typing_env env = typing_env::generate_tenv(types, module);
  for (const bltin::overload& generic : bltin::overload_table()) {
    const rqname name = generic.name();
    env.removefctn(name, generic.arity);
    for (const atomic_type type : generic.variant_types) {
      const rqname variant = generic.variant_name(type);
      env.updatefctn(name, generic.arity,
                     {variant, env.getfctn(bogus_finfo, variant, generic.arity)});
    }
  }
  return env;
}

query_env init_query_env(const schema& types, const nsenv& namespaces, const core_module& module,
                         std::span<const external_variable> externals) {
  query_env env{init_function_signatures(types, module), eenv::generate_eenv(module), namespaces};
  add_global_variables(env, externals);
  core_module prolog = module;
  if (conf::settings().optimization_on) {
    prolog = env.rewriter.main_toplevel_simplify(env.types, std::move(prolog));
    env.bindings = env.bindings.extended_with(prolog);
  }
  env.bindings = xaeval::eval_toplevel(env.types, std::move(env.bindings), namespaces, prolog);
  return env;
}

void add_global_variables(query_env& env, std::span<const external_variable> externals) {
  for (const auto& [name, value] : externals) {
    env.types = env.types.addvar(name, fmkmodel(TypeRefModel{sym::xs_AnyType}));
    env.bindings.addevar(name, value);
  }
}

}  // namespace korvu::toputils

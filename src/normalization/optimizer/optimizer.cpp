/*
 * Runs the rewriting to a fixed point over the globals, keys and functions of a module, and over
 * single statements, with one shared record of the prologs. Functions are recorded before anything
 * is rewritten, and each global once it is simplified, so later expressions profit from it.
 */
#include "normalization/optimizer/optimizer.hpp"

#include <vector>

#include "foundations/conf.hpp"
#include "normalization/optimizer/pass.hpp"

namespace korvu {
namespace {

std::span<const optim::optim_rule> rule_list() {
  return conf::settings().static_typing_on ? optim::typed_rule_list() : optim::untyped_rule_list();
}

}  // namespace

core_module optimizer::main_toplevel_simplify(const typing_env& typing, core_module module) {
  prolog_.add_functions(module.functions);
  // A host program may have bound the variables that the prolog does not.
  const optim::pass_context context{typing, prolog_, optim::unknown_variable, rule_list()};
  for (cvar_decl& variable : module.variables) {
    const optim::known_expr value = optim::fix_point_tree_apply(context, variable.value);
    variable.value = value.node;
    prolog_.add_global(variable.name, value.known);
  }
  for (ckey_def& key : module.keys) {
    // A key's value has its own context item, so $kvu:dot is passed as a parameter and a global of
    // that name is not taken for it.
    key.value = optim::fix_point_tree_apply(context, key.value, {&kvu_dot(), 1}).node;
    key.nodes = optim::fix_point_tree_apply(context, key.nodes).node;
  }
  for (cfunction_def& function : module.functions) {
    if (auto* defined = std::get_if<CDefinedFunction>(&function.body)) {
      std::vector<uqname> from_caller = defined->parameters;
      from_caller.push_back(kvu_dot());
      defined->body = optim::fix_point_tree_apply(context, defined->body, from_caller).node;
    }
  }
  return module;
}

cexpr_ptr optimizer::main_simplify(const typing_env& typing, const cexpr_ptr& statement) const {
  // Names that are no globals get the default facts here instead of unknown_variable.
  return optim::fix_point_tree_apply({typing, prolog_, {}, rule_list()}, statement).node;
}

}  // namespace korvu

/*
 * Matches the static types of a call's arguments against the candidate signatures for its name and
 * arity, in the order the environment lists them, and derives the result type from the one that
 * wins. The search in args_match_signature serves both the callers that need a binding or an error
 * and the test of certainty, so both judge the same variant. The binding it finds is then passed
 * to eval_type_fctn_appl, so matching has to come first. Declared variables and results take a
 * stricter path, by subtyping without promotion.
 */
#include "types/typing/call_typing.hpp"

#include <algorithm>

#include "foundations/syntax/print_types.hpp"
#include "types/algebra/typeutil.hpp"
#include "types/schema/sequence_types.hpp"
#include "types/typing/builtin_rules.hpp"

namespace korvu::typing {
namespace {

// The unit types of a factored type, without the placeholders for its empty parts.
std::vector<model_ptr> real_units(const factored_units& factored) {
  std::vector<model_ptr> units = factored.units;
  std::erase_if(units, [](const model_ptr& unit) { return unit->is<NoneModel>(); });
  return units;
}

// Looks for one atomic unit of the parameter among the types that `unit` promotes to; one is
// enough, so a parameter that is a choice accepts a unit promoted to either member. Units that are
// not atomic, such as nodes, never promote.
bool promote_itemtype(const factored_units& parameter, const model_ptr& unit) {
  const auto* atomic = unit->as<AtomicModel>();
  if (!atomic) return false;
  const auto wider = datatypes::can_be_promoted_to(atomic->type);
  return std::any_of(parameter.units.begin(), parameter.units.end(), [&](const model_ptr& wanted) {
    const auto* target = wanted->as<AtomicModel>();
    return target && std::find(wider.begin(), wider.end(), target->type) != wider.end();
  });
}

bool promotes_to(const schema& types, const model_ptr& argument, const model_ptr& parameter) {
  // Subtyping comes first because it also accepts nodes, which the promotion test below rejects.
  if (typeutil::is_subtype_of(types, argument, parameter)) return true;
  const factored_units given = typeutil::factor_with_units(types, argument);
  const factored_units wanted = typeutil::factor_with_units(types, parameter);
  // A placeholder is not atomic, so leaving it in would make the promotion test fail.
  const std::vector<model_ptr> units = real_units(given);
  // The argument's range must lie within the parameter's: 0 to 1 items against exactly 1 fails,
  // since 1 <= 0 is false. Promotion changes item types, not how many items there are.
  return wanted.min <= given.min && given.max <= wanted.max &&
         std::all_of(units.begin(), units.end(),
                     [&](const model_ptr& unit) { return promote_itemtype(wanted, unit); });
}

// Null when no signature accepts the arguments.
const function_binding* args_match_signature(const typing_env& env, const rqname& name,
                                             std::span<const static_type> arguments) {
  // Order matters: when several signatures accept the arguments, the first one wins.
  for (const function_binding& candidate : env.get_allfctn(name, arguments.size())) {
    // The comparison has no end for the parameters, so it relies on each candidate having as many
    // as there are arguments. With no arguments it holds at once, and the first candidate is
    // taken.
    const bool accepts =
        std::equal(arguments.begin(), arguments.end(), candidate.types.parameters.begin(),
                   [&](const static_type& argument, const declared_type& parameter) {
                     return promotes_to(env.schemaenv(), argument.type, parameter.type);
                   });
    // The pointer refers to an element of the candidate list, so it is usable only as long as that
    // list lives.
    if (accepts) return &candidate;
  }
  return nullptr;
}

// Whether all values of the argument lead to the same variant. An empty value fits every variant:
// that makes no difference to an operator, but an aggregate would give the zero of another type.
bool decides_variant(const schema& types, const static_type& argument,
                     const declared_type& parameter) {
  // The values may lie outside an uncertain type, so its units prove nothing about the choice.
  if (!argument.is_certain) return false;
  const factored_units given = typeutil::factor_with_units(types, argument.type);
  if (given.max == 0) return true;
  // A possibly empty argument passes on to the unit test only where the declared parameter takes
  // at most one item; for a parameter that takes many, () could select another variant than the
  // items do.
  if (given.min == 0 && typeutil::factor_datatype(parameter.declared).max != 1) return false;
  const std::vector<model_ptr> units = real_units(given);
  // With xsd:int | xsd:double the second unit differs from the first, so the answer is false. The
  // first unit is tested for being atomic before later ones are compared with it, and an empty
  // list never reaches front().
  return std::all_of(units.begin(), units.end(), [&](const model_ptr& unit) {
    return unit->is<AtomicModel>() &&
           unit->as<AtomicModel>()->type == units.front()->as<AtomicModel>()->type;
  });
}

}  // namespace

const function_binding& match_function_signature(const typing_env& env, const finfo& location,
                                                 const rqname& name,
                                                 std::span<const static_type> arguments) {
  if (const function_binding* chosen = args_match_signature(env, name, arguments)) return *chosen;
  // Tells a name without candidates of this arity apart from one whose candidates all refuse the
  // arguments, as the two get different errors.
  if (env.get_allfctn(name, arguments.size()).empty()) {
    env.getfctn(location, name, arguments.size());  // reports the function as undefined
  }
  std::string listed;
  for (const static_type& argument : arguments) {
    listed += (listed.empty() ? "" : ",") + bprintf(print::print_model, argument.type);
  }
  throw error::query(error::Static_Type_Error, location,
                     "Arguments to function '" + namespaces::string_of_rqname(name) + "(" + listed +
                         ")' do not match function's signature.\n");
}

model_ptr eval_type_fctn_appl(const typing_env& env, const finfo& location,
                              const function_binding& chosen,
                              std::span<const static_type> arguments) {
  const model_ptr declared = type_of_declaration(chosen.types.result.declared);
  // Looked up by the name of the chosen variant, which for a generic operator need not be the name
  // in the call. call_certainty looks it up the same way, so type and certainty come from the same
  // rule.
  const builtin_type_rule* rule = lookup_bltin_fctn_type_rule(chosen.name, arguments.size());
  return rule ? rule->type(env.schemaenv(), location, arguments, declared) : declared;
}

const rqname& match_function_signature_name(const typing_env& env, const finfo& location,
                                            const rqname& name,
                                            std::span<const static_type> arguments) {
  return match_function_signature(env, location, name, arguments).name;
}

bool choice_is_certain(const typing_env& env, const rqname& name,
                       std::span<const static_type> arguments) {
  // A single candidate leaves evaluation nothing to choose, however uncertain the arguments are.
  if (env.get_allfctn(name, arguments.size()).size() == 1) return true;
  const function_binding* chosen = args_match_signature(env, name, arguments);
  // False when nothing matches. Otherwise each argument has to settle the variant by itself; one
  // that does not is enough to leave the choice open.
  return chosen && std::equal(arguments.begin(), arguments.end(), chosen->types.parameters.begin(),
                              [&](const static_type& argument, const declared_type& parameter) {
                                return decides_variant(env.schemaenv(), argument, parameter);
                              });
}

model_ptr type_of_declaration(const datatype& declared) {
  return mapping::map_resolved_datatype_to_model(declared);
}

model_ptr check_type_declaration(const schema& types, const finfo& location,
                                 const std::optional<datatype>& declared,
                                 const model_ptr& inferred) {
  if (!declared) return inferred;
  model_ptr type = type_of_declaration(*declared);
  // Promotion does not help here, unlike for arguments: the inferred type itself has to fit.
  if (!typeutil::is_subtype_of(types, inferred, type)) {
    throw error::query(error::Static_Type_Error, location,
                       "Type declaration failed.  Type:\n\n" +
                           bprintf(print::print_model, inferred) + "\n is not subtype of:\n\n" +
                           bprintf(print::print_datatype, *declared) + ".\n\n");
  }
  // The declared type replaces the inferred one even where that is narrower: xsd:int declared as
  // xsd:integer goes on as xsd:integer.
  return type;
}

}  // namespace korvu::typing

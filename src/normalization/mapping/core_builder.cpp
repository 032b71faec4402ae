/*
 * Makes core nodes from operands that are already mapped, and stamps each with the builder's
 * origin and location by way of `make`. The larger forms are put together from the smaller ones: a
 * cast is a let around an atomization, which is in turn a typed let around fn:data. The builder
 * itself does not change, but atomization and map_to_cast draw fresh variables, so the order in
 * which they are called matters.
 */
#include "normalization/mapping/core_builder.hpp"

#include "normalization/mapping/fresh_variables.hpp"

namespace korvu::maputil {

cexpr_ptr core_builder::let(const uqname& variable, cexpr_ptr value, cexpr_ptr body) const {
  return make<CLet>(std::nullopt, variable, std::move(value), std::move(body));
}

cexpr_ptr core_builder::checked(const uqname& variable, datatype type, cexpr_ptr value) const {
  return make<CLet>(type, variable, std::move(value), var(variable));
}

cexpr_ptr core_builder::fn(std::string_view local, cexpr_list arguments) const {
  return make<CCall>(namespaces::fn_name(local), std::move(arguments));
}

cexpr_ptr core_builder::op(std::string_view local, cexpr_list arguments) const {
  return make<CCall>(namespaces::op_name(local), std::move(arguments));
}

cexpr_ptr core_builder::kvu(std::string_view local, cexpr_list arguments) const {
  return make<CCall>(namespaces::kvu_name(local), std::move(arguments));
}

cexpr_ptr core_builder::fn_data(cexpr_ptr operand) const {
  return fn("data", {std::move(operand)});
}

cexpr_ptr core_builder::effective_boolean_value(cexpr_ptr operand) const {
  return fn("boolean", {std::move(operand)});
}

cexpr_ptr core_builder::conditional(cexpr_ptr condition, cexpr_ptr then_branch,
                                    cexpr_ptr else_branch) const {
  // The condition is wrapped here, so a caller passes it bare.
  return make<CIf>(effective_boolean_value(std::move(condition)), std::move(then_branch),
                   std::move(else_branch));
}

core_case core_builder::when(datatype_kind kind, std::optional<uqname> variable,
                             cexpr_ptr body) const {
  return {{datatype{kind, std::nullopt, loc_}, loc_}, std::move(variable), std::move(body)};
}

core_case core_builder::otherwise(std::optional<uqname> variable, cexpr_ptr body) const {
  return {{std::nullopt, loc_}, std::move(variable), std::move(body)};
}

cexpr_ptr core_builder::typeswitch(cexpr_ptr operand, std::vector<core_case> cases) const {
  return make<CTypeswitch>(std::move(operand), std::move(cases));
}

// Starts from the last item and wraps backwards: a, b, c becomes (a, (b, c)). An empty list gives
// a CEmpty with no origin and a bogus location.
cexpr_ptr core_builder::map_to_sequence(const cexpr_list& items) const {
  if (items.empty()) return generated_nodes().make<CEmpty>();
  cexpr_ptr rest = items.back();
  for (auto item = items.rbegin() + 1; item != items.rend(); ++item) {
    rest = make<CSequence>(*item, std::move(rest));
  }
  return rest;
}

cexpr_ptr core_builder::atomization(cexpr_ptr operand) const {
  return checked(gen_new_var(), {Atomic{}, occurrence::optional, loc_},
                 fn_data(std::move(operand)));
}

// `value` is drawn before atomization draws its own variable, so the outer let has the earlier
// one: let v1 := (let v2 := data(x) return v2) return a cast of v1.
cexpr_ptr core_builder::map_to_cast(cexpr_ptr operand, model_ptr target) const {
  const uqname value = gen_new_var();
  return let(value, atomization(std::move(operand)), make<CCast>(var(value), std::move(target)));
}

cexpr_ptr core_builder::cast_to_simpletype(cexpr_ptr operand, atomic_type target) const {
  return make<CCast>(std::move(operand), fmkmodel(AtomicModel{target}, loc_));
}

}  // namespace korvu::maputil

// Update statements keep their shape; only the expressions in them are normalised.
#include "foundations/overloaded.hpp"
#include "normalization/mapping/expression_mapper.hpp"

namespace korvu::mapping {

// The replacements are made in the mapped operand, not in the source. An update that is mapped on
// its own, or as a branch of a conditional, passes none.
csimple_update expression_mapper::map_simple_update(const simple_update& source,
                                                    const replacements& fields) const {
  const auto map_operand = [&](const expr_ptr& operand) {
    return substitute_vars(fields, map_expr(operand));
  };
  // A source that is neither a deletion nor an insertion comes out as NoUpdate, with its location.
  csimple_update mapped{NoUpdate{}, source.loc};
  if (const auto* deletion = std::get_if<Delete<expr_ptr>>(&source.desc)) {
    mapped.desc = Delete<cexpr_ptr>{map_operand(deletion->target)};
  } else if (const auto* insertion = std::get_if<Insert<expr_ptr>>(&source.desc)) {
    // The target is mapped in a statement of its own because braces evaluate from left to right
    // and would map the content first. Mapping can throw, so the order decides which operand's
    // error is reported.
    const cexpr_ptr target = map_operand(insertion->target);
    mapped.desc = Insert<cexpr_ptr>{map_operand(insertion->content), insertion->location, target};
  }
  return mapped;
}

IfUpdate<cexpr_ptr> expression_mapper::map_if_update(const IfUpdate<expr_ptr>& source) const {
  // The order is else, then, condition: if all three fail to map, the error of the else branch is
  // the one raised.
  csimple_update else_branch = map_simple_update(source.else_branch, {});
  csimple_update then_branch = map_simple_update(source.then_branch, {});
  return {map_expr(source.condition), std::move(then_branch), std::move(else_branch)};
}

cupdate expression_mapper::map_update(const update_ptr& source) const {
  cupdate mapped{{}, source, source->loc};
  match(
      source->desc, [&](const simple_update& u) { mapped.desc = map_simple_update(u, {}); },
      [&](const FlwrUpdate& u) { mapped.desc = map_flwr_update(u, source->loc); },
      [&](const IfUpdate<expr_ptr>& u) { mapped.desc = map_if_update(u); });
  return mapped;
}

}  // namespace korvu::mapping

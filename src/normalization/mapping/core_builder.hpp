// Builds the core nodes that stand for one surface expression: all get its origin and location.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "foundations/syntax/cexpr.hpp"

namespace korvu::maputil {

using core_case = case_clause<cexpr_ptr>;

class core_builder {
 public:
  // `origin` may be null.
  core_builder(expr_ptr origin, const finfo& loc) : origin_(std::move(origin)), loc_(loc) {}
  explicit core_builder(const expr_ptr& origin) : core_builder(origin, origin->loc) {}

  const expr_ptr& origin() const { return origin_; }
  const finfo& loc() const { return loc_; }

  // Not inlined: normalisation recurses deeply, and a cexpr_desc would weigh on every frame.
  template <typename Kind, typename... Fields>
  [[gnu::noinline]] cexpr_ptr make(Fields&&... fields) const {
    return fmkcexpr(Kind{std::forward<Fields>(fields)...}, origin_, loc_);
  }

  cexpr_ptr var(const uqname& name) const { return make<CVar>(name); }
  cexpr_ptr let(const uqname& variable, cexpr_ptr value, cexpr_ptr body) const;
  // let $variable as type := value return $variable
  cexpr_ptr checked(const uqname& variable, datatype type, cexpr_ptr value) const;

  // Plain call nodes: no signature is consulted.
  cexpr_ptr fn(std::string_view local, cexpr_list arguments) const;
  cexpr_ptr op(std::string_view local, cexpr_list arguments) const;
  cexpr_ptr kvu(std::string_view local, cexpr_list arguments) const;
  cexpr_ptr fn_data(cexpr_ptr operand) const;
  cexpr_ptr effective_boolean_value(cexpr_ptr operand) const;

  // These take the effective boolean value of the condition.
  cexpr_ptr conditional(cexpr_ptr condition, cexpr_ptr then_branch, cexpr_ptr else_branch) const;
  template <typename Quantifier>
  cexpr_ptr quantified(std::optional<datatype> type, const uqname& variable, cexpr_ptr input,
                       cexpr_ptr condition) const {
    return make<Quantifier>(type, variable, std::move(input),
                            effective_boolean_value(std::move(condition)));
  }

  core_case when(datatype_kind kind, std::optional<uqname> variable, cexpr_ptr body) const;
  core_case otherwise(std::optional<uqname> variable, cexpr_ptr body) const;
  cexpr_ptr typeswitch(cexpr_ptr operand, std::vector<core_case> cases) const;

  // Nested to the right. One item is returned as it is.
  cexpr_ptr map_to_sequence(const cexpr_list& items) const;

  // At most one atomic value. Draws a variable.
  cexpr_ptr atomization(cexpr_ptr operand) const;
  // Atomises the operand. Draws two variables.
  cexpr_ptr map_to_cast(cexpr_ptr operand, model_ptr target) const;
  // Does not atomise.
  cexpr_ptr cast_to_simpletype(cexpr_ptr operand, atomic_type target) const;

 private:
  expr_ptr origin_;
  finfo loc_;
};

// For constants that stand for nothing in the query.
inline core_builder generated_nodes() { return {nullptr, bogus_finfo}; }

}  // namespace korvu::maputil

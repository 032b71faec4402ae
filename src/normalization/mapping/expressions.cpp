// The dispatch over the kinds of expressions, and the kinds whose core form is short.
#include "foundations/stack_guard.hpp"
#include "normalization/mapping/expression_mapper.hpp"
#include "normalization/mapping/operators.hpp"
#include "types/algebra/typeutil.hpp"
#include "types/schema/sequence_types.hpp"

namespace korvu::mapping {
namespace {

// The copy keeps the node's own location and changes only the origin. Being out of line, it keeps
// its temporaries out of the stack frame of map_expr, which is entered again at each level of
// nesting.
[[gnu::noinline]] cexpr_ptr with_origin(const cexpr& node, const expr_ptr& origin) {
  return fmkcexpr(node.desc, origin, node.loc);
}

// The usual target is answered without building an automaton.
bool is_cast_target(const schema& types, const model_ptr& target) {
  return target->is<AtomicModel>() || typeutil::is_anyatomic_optional(types, target);
}

}  // namespace

// Nested expressions come back through here from the overloads below, so the stack check and the
// origin rule hold at each level. The overload of map is chosen by the alternative that the
// expression's variant holds.
cexpr_ptr expression_mapper::map_expr(const expr_ptr& source) const {
  check_stack();
  const core_builder build(source);
  cexpr_ptr result = std::visit([&](const auto& kind) { return map(build, kind); }, source->desc);
  // An overload may hand back a node that was built for another expression. Unordered, for one,
  // returns its operand's node, whose origin is the operand, so the node is made again with the
  // outer expression as its origin.
  return result->origin == source ? result : with_origin(*result, source);
}

cexpr_list expression_mapper::map_expr_list(const expr_list& sources) const {
  cexpr_list results;
  results.reserve(sources.size());
  // Mapping runs from left to right, and the fresh variables drawn on the way are numbered in that
  // order.
  for (const expr_ptr& source : sources) results.push_back(map_expr(source));
  return results;
}

std::optional<datatype> expression_mapper::resolved(const std::optional<datatype>& type) const {
  return resolve_optional_datatype(namespaces_, typing_.schemaenv(), type);
}

model_ptr expression_mapper::model_of(const datatype& type) const {
  return map_datatype_to_model(namespaces_, typing_.schemaenv(), type);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Dot&) const {
  return build.var(kvu_dot());
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Var& source) const {
  return build.var(source.name);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Literal& source) const {
  return build.make<CLiteral>(source.value);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Parenthesized& source) const {
  return build.map_to_sequence(map_expr_list(source.items));
}

cexpr_ptr expression_mapper::map(const core_builder&, const Unordered& source) const {
  return map_expr(source.operand);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Binary& source) const {
  // The left operand gets a statement of its own because C++ does not fix the order in which
  // arguments are evaluated, and both operands may draw fresh variables. The operator's own
  // variables are drawn after those of both operands.
  const cexpr_ptr left = map_expr(source.left);
  return maputil::map_binary_operator(build, source.op, left, map_expr(source.right));
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Unary& source) const {
  return maputil::map_unary_operator(build, source.op, map_expr(source.operand));
}

cexpr_ptr expression_mapper::map(const core_builder& build, const If& source) const {
  // Condition, then-branch and else-branch are mapped in this order. Only the last may stay inside
  // the call, since no other argument there maps an expression.
  cexpr_ptr condition = map_expr(source.condition);
  cexpr_ptr then_branch = map_expr(source.then_branch);
  return build.conditional(std::move(condition), std::move(then_branch),
                           map_expr(source.else_branch));
}

template <typename Core, typename Surface>
cexpr_ptr expression_mapper::map_bindings(const core_builder& build, const Surface& source) const {
  // The condition is mapped first and then wrapped from the last binding to the first, so the
  // first binding ends up outermost and later inputs can use its variable. `some $x in A, $y in B
  // satisfies C` becomes some $x in A, around some $y in B, around C, with the parts mapped in the
  // order C, B, A.
  cexpr_ptr condition = map_expr(source.condition);
  for (auto each = source.bindings.rbegin(); each != source.bindings.rend(); ++each) {
    cexpr_ptr input = map_expr(each->input);
    condition = build.quantified<Core>(resolved(each->type), each->variable, std::move(input),
                                       std::move(condition));
  }
  return condition;
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Some& source) const {
  return map_bindings<CSome>(build, source);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Every& source) const {
  return map_bindings<CEvery>(build, source);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Typeswitch& source) const {
  // The operand comes before the clauses, and the clauses keep their written order, which also
  // orders the fresh variables of their bodies.
  cexpr_ptr operand = map_expr(source.operand);
  std::vector<maputil::core_case> cases;
  cases.reserve(source.cases.size());
  for (const auto& clause : source.cases) {
    cases.push_back(
        {{resolved(clause.test.type), clause.test.loc}, clause.variable, map_expr(clause.body)});
  }
  return build.typeswitch(std::move(operand), std::move(cases));
}

// The test becomes a typeswitch that binds no variable: `5 instance of T` turns into a case for T
// that returns true() and a default that returns false().
cexpr_ptr expression_mapper::map(const core_builder& build, const InstanceOf& source) const {
  cexpr_ptr operand = map_expr(source.operand);
  const core_builder constants = maputil::generated_nodes();
  return build.typeswitch(std::move(operand),
                          {{pattern{resolved(source.type)}, std::nullopt, constants.fn("true", {})},
                           constants.otherwise(std::nullopt, constants.fn("false", {}))});
}

cexpr_ptr expression_mapper::map(const core_builder& build, const CastAs& source) const {
  // The operand is mapped before the target is looked at, so an error inside the operand is raised
  // ahead of one about the type.
  cexpr_ptr operand = map_expr(source.operand);
  model_ptr target = model_of(source.type);
  if (!is_cast_target(typing_.schemaenv(), target)) {
    throw error::query(error::Expr_Error, build.loc(),
                       "Type in cast expression is not an atomic or empty type");
  }
  // The nodes made here take the operand as origin but the location of the whole cast. On return,
  // map_expr gives the outermost node the cast expression as its origin.
  return core_builder(source.operand, build.loc())
      .map_to_cast(std::move(operand), std::move(target));
}

// Serves treat and validate, which differ only in the core node. Unlike a cast, neither restricts
// its target to atomic types here.
template <typename Core, typename Surface>
cexpr_ptr expression_mapper::map_conversion(const core_builder& build,
                                            const Surface& source) const {
  cexpr_ptr operand = map_expr(source.operand);
  return build.make<Core>(std::move(operand), model_of(source.type));
}

cexpr_ptr expression_mapper::map(const core_builder& build, const TreatAs& source) const {
  return map_conversion<CTreat>(build, source);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const ValidateAs& source) const {
  return map_conversion<CValidate>(build, source);
}

template <typename Core, typename Surface>
cexpr_ptr expression_mapper::map_assertion(const core_builder& build, const Surface& source) const {
  // An assertion has two types and no operand. The left one is converted first, so when both are
  // faulty the error is about the left.
  model_ptr left = model_of(source.left);
  return build.make<Core>(std::move(left), model_of(source.right));
}

cexpr_ptr expression_mapper::map(const core_builder& build, const AssertSubtype& source) const {
  return map_assertion<CAssertSubtype>(build, source);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const AssertIntersect& source) const {
  return map_assertion<CAssertIntersect>(build, source);
}

}  // namespace korvu::mapping

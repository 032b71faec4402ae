/*
 * Answers the rules' questions by looking at the type recorded on a node, at the kinds of node in
 * a tree, or at what two types have in common.
 */
#include "normalization/optimizer/judgments.hpp"

#include "foundations/stack_guard.hpp"
#include "foundations/syntax/traversal.hpp"
#include "types/typing/commontype.hpp"

namespace korvu::optimjudge {
namespace {

bool is_safe_function(const rqname& name) {
  return name.is(namespaces::fn_uri, "empty") || name.is(namespaces::fn_uri, "count") ||
         name.is(namespaces::fn_uri, "index-of");
}

}  // namespace

model_ptr get_type_annotation(const cexpr& node) {
  const model_ptr type = node.certain_type();
  return type && !type->is<NoneModel>() ? type : nullptr;
}

bool can_fail(const cexpr& node) {
  check_stack();
  if (const auto* call = node.as<CCall>()) return !is_safe_function(call->name);
  // These kinds count as failing by themselves; any other node that is not a call fails only
  // through a child.
  bool fails = node.is<CError>() || node.is<CTreat>() || node.is<CValidate>() || node.is<CCast>() ||
               node.is<CKeyRef>();
  for_each_child(
      node, [&](const cexpr_ptr& child, const child_scope&) { fails = fails || can_fail(*child); });
  return fails;
}

bool intersects(const typing_env& env, const model_ptr& type, const datatype& tested) {
  // Both sides are brought to the same form before their common part is taken, and only an empty
  // common part, NoneModel, rules out a match.
  return !commontype::small_type(env, typeutil::factor_with_units(env.schemaenv(), type),
                                 typeutil::factor_datatype(tested))
              ->is<NoneModel>();
}

}  // namespace korvu::optimjudge

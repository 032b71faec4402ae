#include "normalization/optimizer/judgments.hpp"

#include <algorithm>

#include "foundations/overloaded.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/syntax/traversal.hpp"
#include "types/algebra/typeutil.hpp"

namespace korvu::optimjudge {
namespace {

bool is_safe_function(const rqname& name) {
  return name.is(namespaces::fn_uri, "empty") || name.is(namespaces::fn_uri, "count") ||
         name.is(namespaces::fn_uri, "index-of");
}

template <typename... Kinds>
bool is_any_of(const datatype_kind& kind) {
  return (std::holds_alternative<Kinds>(kind) || ...);
}

// A wildcard in the type stands for every name, the tested one among them.
template <typename Kind, name_role Role>
bool node_may_match(symbol<Role> name, const datatype_kind& kind) {
  const auto* same_kind = std::get_if<Kind>(&kind);
  if (!same_kind) return is_any_of<Node>(kind);
  if (!same_kind->name) return true;
  const auto tested = same_kind->name->resolved();
  return name.resolved().subtag(tested) || tested.subtag(name.resolved());
}

bool atomic_may_match(atomic_type type, const datatype_kind& kind) {
  if (const auto* tested = std::get_if<AtomicTypeRef>(&kind)) return tested->type == type;
  return is_any_of<Atomic>(kind) || (is_any_of<Numeric>(kind) && datatypes::is_numeric(type));
}

// Follows the test that evaluation makes, which looks at an item's kind and name alone.
bool may_match(const model& unit, const datatype_kind& kind) {
  if (is_any_of<Item, TypeRef, DocumentOfType, ElementOfType, ElementOfAtomicType>(kind))
    return true;
  return match(
      unit.desc, [&](const AtomicModel& m) { return atomic_may_match(m.type, kind); },
      [&](const ElementRef& m) { return node_may_match<ElementKind>(m.name, kind); },
      [&](const LocalElement& m) { return node_may_match<ElementKind>(m.name, kind); },
      [&](const AttributeRef& m) { return node_may_match<AttributeKind>(m.name, kind); },
      [&](const LocalAttribute& m) { return node_may_match<AttributeKind>(m.name, kind); },
      [&](const TextModel&) { return is_any_of<Node, TextKind>(kind); },
      [&](const DocumentModel&) { return is_any_of<Node, DocumentKind>(kind); },
      [&](const auto&) { return !unit.is<EmptyModel>() && !unit.is<NoneModel>(); });
}

}  // namespace

model_ptr get_type_annotation(const cexpr& node) {
  const model_ptr type = node.certain_type();
  return type && !type->is<NoneModel>() ? type : nullptr;
}

bool can_fail(const cexpr& node) {
  check_stack();
  if (const auto* call = node.as<CCall>()) return !is_safe_function(call->name);
  bool fails = node.is<CError>() || node.is<CTreat>() || node.is<CValidate>() || node.is<CCast>() ||
               node.is<CKeyRef>();
  for_each_child(
      node, [&](const cexpr_ptr& child, const child_scope&) { fails = fails || can_fail(*child); });
  return fails;
}

bool intersects(const schema& types, const model_ptr& type, const datatype& tested) {
  const factored_units value = typeutil::factor_with_units(types, type);
  const factored_datatype test = typeutil::factor_datatype(tested);
  if (value.min == 0 && test.min == 0) return true;
  return value.max > 0 && test.max > 0 &&
         std::any_of(value.units.begin(), value.units.end(),
                     [&](const model_ptr& unit) { return may_match(*unit, test.kind); });
}

}  // namespace korvu::optimjudge

/*
 * Turns the types written in a query into models in two separate steps. The first resolves the
 * names inside a datatype and looks each one up in the schema, which throws for an undeclared one.
 * The second builds a model from the resolved datatype by construction alone, without the schema,
 * so it relies on the first having run. For types that are already written as models, map_model
 * resolves and checks names while it rebuilds the tree.
 */
#include "types/schema/sequence_types.hpp"

#include <utility>

#include "foundations/names/resolve.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/stack_guard.hpp"
#include "types/schema/model_structure.hpp"
#include "types/schema/predefined_types.hpp"

namespace korvu::mapping {
namespace {

// Resolves names in place, and checks that they are declared.
struct name_checker {
  // Both are held by reference, so a checker must not outlive the call that made it.
  const nsenv& env;
  const schema& types;

  // Resolving must come first, as the lookup takes a resolved symbol. The lookup's result is
  // dropped: it is made only because it throws for an undeclared name.
  void operator()(group_symbol& name) const {
    name = resolve::resolve_group_symbol(env, name);
    types.get_group(name.resolved());
  }
  void operator()(std::optional<elem_symbol>& name) const {
    // A kind without a name matches any name, so there is nothing to look up.
    if (!name) return;
    name = resolve::resolve_elem_symbol(env, *name);
    types.get_element(name->resolved());
  }
  void operator()(std::optional<attr_symbol>& name) const {
    if (!name) return;
    name = resolve::resolve_attr_symbol(env, *name);
    types.get_attribute(name->resolved());
  }
};

model_ptr model_of_kind(const datatype_kind& kind, const finfo& loc) {
  using namespace typeutil;
  const auto make = [&loc](model_desc desc) { return fmkmodel(std::move(desc), loc); };
  // Shared by element and document kinds: a missing name widens to any element.
  const auto element = [&](const std::optional<elem_symbol>& name) {
    return name ? make(ElementRef{*name}) : anyelement_type();
  };
  // An element of any name whose content is the given model; used where the query constrains the
  // type but not the name.
  const auto element_of = [&](model_desc content) {
    return make(LocalElement{wildcard_relem_symbol, {}, make(std::move(content))});
  };
  return match(
      kind,  //
      [](Node) { return anynode_type(); }, [](Item) { return anyitem_type(); },
      [](Atomic) { return anyatomic_type(); }, [](Numeric) { return anynumeric_type(); },
      [](Empty) { return empty_sequence_type(); }, [&](TextKind) { return make(TextModel{}); },
      [&](const AttributeKind& attribute) {
        return attribute.name ? make(AttributeRef{*attribute.name}) : anyattribute_type();
      },
      [&](const ElementKind& named) { return element(named.name); },
      [&](TypeRef group) { return make(TypeRefModel{group.name}); },
      [&](AtomicTypeRef atomic) { return make(AtomicModel{atomic.type}); },
      [&](const DocumentKind& document) { return make(DocumentModel{element(document.root)}); },
      [&](DocumentOfType group) {
        return make(DocumentModel{element_of(TypeRefModel{group.name})});
      },
      [&](ElementOfType group) { return element_of(TypeRefModel{group.name}); },
      [&](ElementOfAtomicType atomic) { return element_of(AtomicModel{atomic.type}); });
}

}  // namespace

datatype resolve_datatype(const nsenv& env, const schema& types, const datatype& type) {
  const name_checker check{env, types};
  // Names are replaced in this copy, and the caller's datatype stays as it was.
  datatype resolved = type;
  match(
      resolved.kind, [&](DocumentKind& document) { check(document.root); },
      [&](auto& kind) {
        if constexpr (requires { kind.name; }) check(kind.name);
      });
  return resolved;
}

std::optional<datatype> resolve_optional_datatype(const nsenv& env, const schema& types,
                                                  const std::optional<datatype>& type) {
  if (!type) return std::nullopt;
  return resolve_datatype(env, types, *type);
}

// Without an occurrence the item model is returned bare. Otherwise the bounds are carried over as
// they are: xs:int? becomes Occurrence{AtomicInt, 0, 1}.
model_ptr map_resolved_datatype_to_model(const datatype& type) {
  model_ptr item = model_of_kind(type.kind, type.loc);
  if (!type.occurs) return item;
  return fmkmodel(Occurrence{std::move(item), type.occurs->min, type.occurs->max}, type.loc);
}

model_ptr map_datatype_to_model(const nsenv& env, const schema& types, const datatype& type) {
  return map_resolved_datatype_to_model(resolve_datatype(env, types, type));
}

model_ptr map_optdatatype_to_model(const nsenv& env, const schema& types,
                                   const std::optional<datatype>& type) {
  // Null means that no type was written, which differs from the model of the empty sequence.
  return type ? map_datatype_to_model(env, types, *type) : nullptr;
}

model_ptr map_model(const nsenv& env, const schema& types, const model_ptr& type) {
  check_stack();
  // A tuple has a list of fields, while parts_of yields two operands at most, so tuples are
  // rebuilt separately.
  if (const auto* tuple = type->as<TupleModel>()) {
    TupleModel mapped = *tuple;
    for (tuple_field_model& field : mapped.fields) field.type = map_model(env, types, field.type);
    return fmkmodel(std::move(mapped), type->loc);
  }
  model_ptr named = resolve_own_name(env, type);
  // Needs the name resolved in the line above. The node itself is checked before its operands, so
  // its own undeclared reference is the one reported.
  check_reference(types, named);
  const model_parts parts = parts_of(named);
  if (!parts.first) return named;
  // When both operands are faulty, the right one is reported.
  model_ptr second = parts.second ? map_model(env, types, *parts.second) : nullptr;
  return with_parts(named, map_model(env, types, *parts.first), std::move(second));
}

}  // namespace korvu::mapping

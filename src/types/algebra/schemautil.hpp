// Tests, labels and walks over unit types: the models that stand for exactly one item.
//
// Whatever follows type references throws Wrong_Args for a group that has no finite expansion.
#pragma once

#include <optional>
#include <span>
#include <utility>

#include "foundations/function_ref.hpp"
#include "foundations/names/unit_symbol.hpp"
#include "types/schema/schema.hpp"

namespace korvu::schemautil {

// These look at the model itself, without following a reference.
bool is_string_type(const model_ptr& type);
bool is_bool_type(const model_ptr& type);
inline bool is_empty_choice_type(const model_ptr& type) { return type->is<NoneModel>(); }
inline bool is_empty_seq_type(const model_ptr& type) { return type->is<EmptyModel>(); }
inline bool is_simple(const model_ptr& type) { return type->is<AtomicModel>(); }
bool attribute_model(const model_ptr& type);  // a local attribute or a reference to a global one
bool element_model(const model_ptr& type);
bool is_complex_node(const model_ptr& type);  // an attribute or an element
bool is_node(const model_ptr& type);
bool is_unit(const model_ptr& type);  // a node or an atomic value; not a tuple

// These look at the definition that the group's chain of references ends in.
bool is_element(const schema& types, rgroup_symbol group);
bool is_attribute(const schema& types, rgroup_symbol group);
bool is_unit_type(const schema& types, rgroup_symbol group);
void check_unit_type(const schema& types, rgroup_symbol group);
elem_symbol get_element_tag(const schema& types, rgroup_symbol group);
attr_symbol get_attribute_tag(const schema& types, rgroup_symbol group);

// The label of a unit type with a resolved name, or of a tuple type. For anything else the first
// gives nothing and the others throw Not_A_Unit_Type.
std::optional<unit_symbol> find_unit_tag(const model_ptr& type);
unit_symbol get_unit_tag_from_model(const model_ptr& unit);
unit_symbol get_unit_tag(const schema& types, rgroup_symbol group);
// These resolve the unit's name if need be, and refuse a tuple type.
unit_symbol get_unit_tag_from_unresolved_model(const nsenv& env, const model_ptr& unit);
unit_symbol get_unit_tag_unresolved(const schema& types, const nsenv& env, rgroup_symbol group);

// The name and the content of a local declaration, or of the global one referred to.
std::pair<rattr_symbol, typed_model> access_attribute(const schema& types, const model_ptr& unit);
std::pair<relem_symbol, typed_model> access_element(const schema& types, const model_ptr& unit);
// The content of an element, an attribute or a document; null for any other unit.
typed_model declared_content(const schema& types, const model_ptr& unit);

// The right-nested choice of the members other than none. The first always ends in "| none".
model_ptr union_types(std::span<const model_ptr> members);
model_ptr weakunion_types(std::span<const model_ptr> members);

// Both follow type references, and hand over an element or attribute reference in its local form.
model_ptr apply_to_unit_types(const schema& types,
                              function_ref<model_ptr(const model_ptr&)> replace,
                              const model_ptr& type);
bool forall_unit_types(const schema& types, function_ref<bool(const model_ptr&)> holds,
                       const model_ptr& type);

// Whether the type is made of nothing but (), whatever its bounds.
bool empty_type(const schema& types, const model_ptr& type);
// Whether no sequence at all matches the type.
bool none_type(const schema& types, const model_ptr& type);

// element pair { element fst { first }, element snd { second } }, and back.
model_ptr pair_type(const model_ptr& first, const model_ptr& second);
std::pair<model_ptr, model_ptr> unpair_type(const model_ptr& pair);

}  // namespace korvu::schemautil

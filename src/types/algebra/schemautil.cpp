/*
 * Answers questions about unit types and computes over larger models by descending to their units.
 * Each public walk starts a type_walk of its own, which carries the schema and the budget and
 * expands type references; apply rebuilds a model from replaced units, all_leaves combines a test
 * over the leaves, and matches_nothing works out whether a type has any value. Only the last keeps
 * answers between calls, in a memo held with the schema's derived data. The functions that give a
 * unit_symbol go through find_unit_tag, once the group is dereferenced or the name resolved where
 * needed.
 */
#include "types/algebra/schemautil.hpp"

#include <optional>
#include <unordered_map>
#include <utility>

#include "foundations/memos.hpp"
#include "foundations/overloaded.hpp"
#include "types/schema/model_structure.hpp"
#include "types/schema/predefined_types.hpp"
#include "types/schema/type_walk.hpp"

namespace korvu {

// Every expression's type is asked whether it has no value, and most of them hold the types of
// the expressions below, which were asked before.
struct valueless_memo : ref_counted {
  // The size is compared with > before an insertion, so the memo can reach 65537 answers; the next
  // new one clears it entirely.
  static constexpr std::size_t capacity = 1 << 16;
  std::unordered_map<const model*, std::pair<model_ptr, bool>> answers;  // keeps the key in use
};

}  // namespace korvu

namespace korvu::schemautil {
namespace {

bool is_atomic(const model_ptr& type, atomic_type wanted) {
  return is_simple(type) && type->as<AtomicModel>()->type == wanted;
}

// These leaves have no unit to hand over: apply returns them as they are, and forall_unit_types
// counts them as passing.
bool has_no_unit(const model_ptr& type) {
  return is_empty_seq_type(type) || is_empty_choice_type(type);
}

template <typename Reference, typename Local>
auto name_of(const model_ptr& type) -> std::optional<decltype(Local::name)> {
  if (const auto* reference = type->as<Reference>()) return reference->name;
  if (const auto* local = type->as<Local>()) return local->name;
  return std::nullopt;
}

template <typename Local>
auto access(const schema& types, const model_ptr& unit, const char* message) {
  // A reference is replaced by its declaration first, so that one test for Local serves both forms
  // and also refuses a unit of the other kind.
  const model_ptr declaration = types.dereference_elem_attr(unit);
  const auto* local = declaration->as<Local>();
  if (!local || !local->name.is_resolved()) throw error::query(error::Internal_Error, message);
  return std::pair(local->name.resolved(), local->content);
}

// The right-nested choice of the members other than none, in front of `last` if that is not null.
model_ptr choice_of(std::span<const model_ptr> members, model_ptr last) {
  // Going backwards nests to the right. The members a, none, b give a | (b | none) when `last` is
  // none, and a | b when it is null; with no member but none, both give none.
  for (auto member = members.rbegin(); member != members.rend(); ++member) {
    if (is_empty_choice_type(*member)) continue;
    last = last ? fmkmodel(ChoiceModel{*member, std::move(last)}) : *member;
  }
  return last ? last : typeutil::empty_choice_type();
}

model_ptr apply(type_walk& walk, function_ref<model_ptr(const model_ptr&)> replace,
                const model_ptr& type) {
  walk.spend(work_budget::node_cost);
  const auto recur = [&](const model_ptr& part) { return apply(walk, replace, part); };
  if (has_no_unit(type)) return type;
  if (const auto* reference = type->as<TypeRefModel>()) return walk.follow(*reference, recur);
  if (type->is<InterleaveModel>()) {
    throw error::query(error::Prototype_Error, "Ampersand not supported yet");
  }
  if (is_composite(type)) return map_parts(type, recur);
  // The unit is made local before it is replaced. What `replace` returns is not walked again, so
  // any change inside a unit's content is up to `replace`.
  return replace(walk.types.dereference_elem_attr(type));
}

// Whether `holds` is true of every unit, () and none. All of them are asked.
bool all_leaves(type_walk& walk, function_ref<bool(const model_ptr&)> holds,
                const model_ptr& type) {
  walk.spend();
  const auto recur = [&](const model_ptr& part) { return all_leaves(walk, holds, part); };
  if (const auto* reference = type->as<TypeRefModel>()) return walk.follow(*reference, recur);
  if (!is_composite(type)) return holds(type);
  const model_parts parts = parts_of(type);
  const bool first = recur(*parts.first);
  // Putting `first` last keeps the second part from being skipped, so an error in it is thrown
  // even when the first part has already failed the test.
  return (!parts.second || recur(*parts.second)) && first;
}

bool matches_nothing(type_walk& walk, const model_ptr& type);

// The answer depends on the definitions that references lead to, so the memo belongs to the
// schema. A known answer spends nothing of the walk's budget, and an exception during the
// computation leaves no entry for this type.
bool remembered_matches_nothing(type_walk& walk, const model_ptr& type) {
  if (!is_composite(type) || !memos_may_answer()) return matches_nothing(walk, type);
  ref<valueless_memo>& memo = walk.types.derived().valueless;
  if (!memo) memo = make_ref<valueless_memo>();
  if (const auto known = memo->answers.find(type.get()); known != memo->answers.end()) {
    return known->second.second;
  }
  // This recursion stores answers for the parts and may clear the memo, so no iterator into it may
  // be kept across the call.
  const bool answer = matches_nothing(walk, type);
  if (memo->answers.size() > valueless_memo::capacity) memo->answers.clear();
  memo->answers.try_emplace(type.get(), type, answer);
  return answer;
}

// A sequence or an interleave has no value if either part has none, a choice only if both have
// none. An element whose content is none still gives false, as the content of a unit is not looked
// at.
bool matches_nothing(type_walk& walk, const model_ptr& type) {
  walk.spend();
  const auto recur = [&](const model_ptr& part) { return remembered_matches_nothing(walk, part); };
  const auto either = [&](const auto& pair) { return recur(pair.left) || recur(pair.right); };
  return match(
      type->desc, [](const NoneModel&) { return true; },
      [&](const TypeRefModel& reference) { return walk.follow(reference, recur); },
      [&](const Occurrence& bound) {
        // none{0,3} still matches (), so the minimum must be above 0, while none{1,3} matches
        // nothing. The body is asked first, so that its errors are thrown whatever the minimum is.
        return bound.min.is_unbounded() || (recur(bound.body) && bound.min > 0);
      },
      [&](const SequenceModel& pair) { return either(pair); },
      [&](const InterleaveModel& pair) { return either(pair); },
      [&](const ChoiceModel& pair) { return recur(pair.left) && recur(pair.right); },
      [](const auto&) { return false; });
}

model_ptr plain_element(const char* name, model_ptr content) {
  return fmkmodel(LocalElement{relem_symbol::intern({{}, name}), {}, std::move(content)});
}

}  // namespace

bool is_string_type(const model_ptr& type) { return is_atomic(type, AtomicString); }

bool is_bool_type(const model_ptr& type) { return is_atomic(type, AtomicBoolean); }

bool attribute_model(const model_ptr& type) {
  return type->is<AttributeRef>() || type->is<LocalAttribute>();
}

bool element_model(const model_ptr& type) {
  return type->is<ElementRef>() || type->is<LocalElement>();
}

bool is_complex_node(const model_ptr& type) { return attribute_model(type) || element_model(type); }

bool is_node(const model_ptr& type) {
  return is_complex_node(type) || type->is<TextModel>() || type->is<DocumentModel>();
}

bool is_unit(const model_ptr& type) { return is_simple(type) || is_node(type); }

bool is_element(const schema& types, rgroup_symbol group) {
  return element_model(types.dereference_rgroup(group));
}

bool is_attribute(const schema& types, rgroup_symbol group) {
  return attribute_model(types.dereference_rgroup(group));
}

bool is_unit_type(const schema& types, rgroup_symbol group) {
  return is_unit(types.dereference_rgroup(group));
}

void check_unit_type(const schema& types, rgroup_symbol group) {
  if (is_unit_type(types, group)) return;
  throw error::query(error::Internal_Error, "Group " + group.string() + " not a unit type");
}

// The name is given as declared and may be unresolved, whereas get_unit_tag throws for such a
// name.
elem_symbol get_element_tag(const schema& types, rgroup_symbol group) {
  if (const auto name = name_of<ElementRef, LocalElement>(types.dereference_rgroup(group))) {
    return *name;
  }
  throw error::query(error::Not_An_Element);
}

attr_symbol get_attribute_tag(const schema& types, rgroup_symbol group) {
  if (const auto name = name_of<AttributeRef, LocalAttribute>(types.dereference_rgroup(group))) {
    return *name;
  }
  throw error::query(error::Not_An_Attribute);
}

std::optional<unit_symbol> find_unit_tag(const model_ptr& type) {
  if (const auto* atomic = type->as<AtomicModel>()) {
    return unit_symbol::of(datatypes::unit_symbol_of_base_type(atomic->type));
  }
  // An unresolved name falls through the remaining tests to nullopt, since a model is of one kind
  // only.
  if (const auto name = name_of<ElementRef, LocalElement>(type); name && name->is_resolved()) {
    return unit_symbol::of(name->resolved());
  }
  if (const auto name = name_of<AttributeRef, LocalAttribute>(type); name && name->is_resolved()) {
    return unit_symbol::of(name->resolved());
  }
  if (type->is<TextModel>()) return unit_symbol{label_kind::text};
  if (type->is<DocumentModel>()) return unit_symbol{label_kind::document};
  if (type->is<TupleModel>()) return unit_symbol{label_kind::tuple};
  return std::nullopt;
}

unit_symbol get_unit_tag_from_model(const model_ptr& unit) {
  if (const auto label = find_unit_tag(unit)) return *label;
  throw error::query(error::Not_A_Unit_Type);
}

unit_symbol get_unit_tag(const schema& types, rgroup_symbol group) {
  return get_unit_tag_from_model(types.dereference_rgroup(group));
}

unit_symbol get_unit_tag_from_unresolved_model(const nsenv& env, const model_ptr& unit) {
  // Needed because find_unit_tag has a label for a tuple, which would otherwise get through.
  if (!is_unit(unit)) throw error::query(error::Not_A_Unit_Type);
  return get_unit_tag_from_model(resolve_own_name(env, unit));
}

unit_symbol get_unit_tag_unresolved(const schema& types, const nsenv& env, rgroup_symbol group) {
  return get_unit_tag_from_unresolved_model(env, types.dereference_rgroup(group));
}

std::pair<rattr_symbol, typed_model> access_attribute(const schema& types, const model_ptr& unit) {
  return access<LocalAttribute>(types, unit, "Cannot access attribute model");
}

std::pair<relem_symbol, typed_model> access_element(const schema& types, const model_ptr& unit) {
  return access<LocalElement>(types, unit, "Cannot access element model");
}

typed_model declared_content(const schema& types, const model_ptr& unit) {
  if (const auto* element = unit->as<ElementRef>()) {
    return types.get_element(dereferenceable(element->name));
  }
  if (const auto* attribute = unit->as<AttributeRef>()) {
    return types.get_attribute(dereferenceable(attribute->name));
  }
  // For a composite model this would be its first part and not a content, so the caller must pass
  // a unit.
  const model_ptr* content = parts_of(unit).first;
  return content ? *content : nullptr;
}

model_ptr union_types(std::span<const model_ptr> members) {
  // This none is not among the members, so it is not dropped: the single member a gives a | none,
  // where weakunion_types gives a itself.
  return choice_of(members, typeutil::empty_choice_type());
}

model_ptr weakunion_types(std::span<const model_ptr> members) { return choice_of(members, {}); }

model_ptr apply_to_unit_types(const schema& types,
                              function_ref<model_ptr(const model_ptr&)> replace,
                              const model_ptr& type) {
  type_walk walk(types);
  return apply(walk, replace, type);
}

bool forall_unit_types(const schema& types, function_ref<bool(const model_ptr&)> holds,
                       const model_ptr& type) {
  type_walk walk(types);
  // () and none pass unasked, so a type without units satisfies any test.
  const auto leaf_holds = [&](const model_ptr& leaf) {
    return has_no_unit(leaf) || holds(types.dereference_elem_attr(leaf));
  };
  return all_leaves(walk, leaf_holds, type);
}

bool empty_type(const schema& types, const model_ptr& type) {
  type_walk walk(types);
  // None is a leaf other than (), so () | none gives false. So does a*, although it matches the
  // empty sequence.
  return all_leaves(walk, is_empty_seq_type, type);
}

bool none_type(const schema& types, const model_ptr& type) {
  type_walk walk(types);
  return remembered_matches_nothing(walk, type);
}

model_ptr pair_type(const model_ptr& first, const model_ptr& second) {
  return plain_element(
      "pair", fmkmodel(SequenceModel{plain_element("fst", first), plain_element("snd", second)}));
}

// Goes by shape alone: a local element holding a sequence of two local elements, whatever their
// names. The error carries the location of the type given.
std::pair<model_ptr, model_ptr> unpair_type(const model_ptr& pair) {
  const auto* outer = pair->as<LocalElement>();
  const auto* both = outer ? outer->content->as<SequenceModel>() : nullptr;
  if (!both || !both->left->is<LocalElement>() || !both->right->is<LocalElement>()) {
    throw error::query(error::Type_Error, pair->loc, "unpair_type: not a pair type");
  }
  return {both->left->as<LocalElement>()->content, both->right->as<LocalElement>()->content};
}

}  // namespace korvu::schemautil

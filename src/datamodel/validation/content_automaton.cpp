/*
 * Walks a content model one child at a time, building states on demand and keeping them for later
 * children. A model becomes a state by its structure number, and a step to a child's rest asks for
 * the state of that rest, so equal rests meet in one state. The numbering tables, the states and
 * the transitions inside them are shared by all calls on one automaton.
 */
#include "datamodel/validation/content_automaton.hpp"

#include <iterator>

#include "foundations/stack_guard.hpp"
#include "types/algebra/content_models.hpp"
#include "types/algebra/schemautil.hpp"

namespace korvu::validation {

// Only the kinds that taking a child off can create need a structure. Any other model is a part of
// the schema, and equal to itself alone.
content_automaton::structure content_automaton::structure_of(const model_ptr& type) {
  const std::size_t kind = type->desc.index();
  if (type->is<EmptyModel>()) return {kind, 0, 0, 0};
  if (const auto* pair = type->as<SequenceModel>()) {
    return {kind, number_of(pair->left), number_of(pair->right), 0};
  }
  if (const auto* repeated = type->as<Occurrence>()) {
    return {kind, number_of(repeated->body), repeated->min.count(), repeated->max.count()};
  }
  // The count of known structures serves as a unique operand: with 5 known, this gives {kind, 5,
  // 0, 0}, and storing it raises the count, so no later model repeats it.
  return {kind, std::ssize(structures_), 0, 0};
}

content_automaton::model_number content_automaton::number_of(const model_ptr& type) {
  check_stack();
  if (const auto known = models_.find(type.get()); known != models_.end()) {
    return known->second.number;
  }
  const structure shape = structure_of(type);
  // A known shape keeps its number, and a new one takes the count before insertion, so the third
  // shape gets 2.
  const model_number number = structures_.try_emplace(shape, std::ssize(structures_)).first->second;
  models_.emplace(type.get(), numbered_model{type, number});
  return number;
}

content_state& content_automaton::state_of(const model_ptr& type) {
  return states_.try_emplace(number_of(type), content_state{type}).first->second;
}

const transition& content_automaton::step(content_state& from, unit_symbol child) {
  if (const auto known = from.transitions.find(child); known != from.transitions.end()) {
    return known->second;
  }
  if (!from.first_units) {
    from.first_units = schemautil::first_rest_with_model_attributes(types_, from.model);
    std::vector<unit_symbol> labels;
    labels.reserve(from.first_units->size());
    for (const first_rest_entry& unit : *from.first_units) labels.push_back(unit.label);
    from.first_labels = label_index(labels);
  }
  transition found;
  from.first_labels.for_each_fit(child, [&](std::uint32_t position) {
    // A second fit only raises the count. Content and next then still describe the first unit, so
    // they are meaningful only when matches is 1.
    if (++found.matches > 1) return;
    const first_rest_entry& unit = (*from.first_units)[position];
    found.content = unit.content;
    found.next = &state_of(unit.rest);
  });
  // A child that fits nothing is stored too, with 0 matches and a null next.
  return from.transitions[child] = found;
}

bool content_automaton::is_final(content_state& state) const {
  if (!state.is_final) {
    const auto without_attributes = [](const model_ptr& unit) {
      return schemautil::only_non_attribute_model(unit);
    };
    state.is_final = schemautil::empty(
        types_, schemautil::apply_to_unit_types(types_, without_attributes, state.model));
  }
  return *state.is_final;
}

}  // namespace korvu::validation

/*
 * Takes a model apart into entries, each made of a unit that can come first and the model of what
 * may follow it. One recursive class does this for two kinds of entry: in compiled schemas a unit
 * is identified by its group, while otherwise units may stand inline and the groups entered on the
 * way are recorded. Repeating the step on the rests walks through all words of the model. The
 * deterministic form also unites entries of the same unit and refuses labels that overlap. Work is
 * charged to a type_walk, which some functions create for one call and others take from the
 * caller, so that many steps share it.
 */
#include "types/algebra/first_rest.hpp"

#include <algorithm>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "foundations/overloaded.hpp"
#include "foundations/syntax/print_types.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/schema/model_structure.hpp"
#include "types/schema/predefined_types.hpp"

namespace korvu::schemautil {
namespace {

using typeutil::empty_sequence_type;

// With `count`, an attribute is a unit like any other. With `are_skipped`, it matches the empty
// sequence and yields no entry.
enum class attributes { count, are_skipped };

[[noreturn]] void refuse_interleave() {
  throw error::query(error::Prototype_Error, "TAmp is not supported");
}

[[noreturn]] void refuse_unit(const model_ptr& unit) {
  throw error::query(error::Internal_Error, "Regexp access over non-named unit type:\n" +
                                                bprintf(print::print_model, unit));
}

// Decides emptiness without building entries: (a?, b*) matches the empty sequence, (a?, b) does
// not. None and ordinary units fall to the last case and give false.
bool matches_empty(type_walk& walk, attributes mode, const model_ptr& type) {
  walk.spend();
  const auto recur = [&](const model_ptr& part) { return matches_empty(walk, mode, part); };
  return match(
      type->desc, [](const EmptyModel&) { return true; },
      [&](const TypeRefModel& reference) {
        dereferenceable(reference.name);
        return walk.follow(reference, recur);
      },
      [&](const Occurrence& bound) { return bound.min == 0 || recur(bound.body); },
      [&](const SequenceModel& pair) { return recur(pair.left) && recur(pair.right); },
      [&](const ChoiceModel& pair) { return recur(pair.left) || recur(pair.right); },
      [](const InterleaveModel&) -> bool { refuse_interleave(); },
      [&](const auto&) { return mode == attributes::are_skipped && attribute_model(type); });
}

// Replaces references to groups that are not units by their definitions, recursively. The leaves
// of the result are (), none and references to units, and the choices, sequences and occurrences
// around them are kept.
model_ptr inline_groups(type_walk& walk, const model_ptr& type) {
  walk.spend(work_budget::node_cost);
  const auto recur = [&walk](const model_ptr& part) { return inline_groups(walk, part); };
  // These two are leaves but no references, so without this test they would reach the error below.
  if (is_empty_seq_type(type) || is_empty_choice_type(type)) return type;
  if (is_composite(type)) return map_parts(type, recur);
  const auto* reference = type->as<TypeRefModel>();
  // A unit that stands inline ends here as well: in this form each unit has to be named by a
  // resolved group.
  if (!reference || !reference->name.is_resolved()) {
    throw error::query(error::Internal_Error, "model normalization of a non renamed model");
  }
  // The reference to a unit stays, because its group serves as the letter of the entry later on.
  if (is_unit_type(walk.types, reference->name.resolved())) return type;
  return walk.follow(*reference, recur);
}

// Gathers the entries of one model. Each step also tells whether its part matches the empty
// sequence, which decides whether the entries of what follows that part can come first too.
template <typename Entry>
class decomposition {
 public:
  decomposition(type_walk& walk, attributes mode) : walk_(walk), mode_(mode) {}

  // Moves the entries out, hence the && qualifier: a decomposition is used for one model and then
  // dropped.
  std::vector<Entry> entries_of(const model_ptr& type) && {
    add(type);
    return std::move(entries_);
  }

  // The entries, and whether the model matches the empty sequence.
  std::pair<std::vector<Entry>, bool> decomposed(const model_ptr& type) && {
    const bool is_optional = add(type);
    return {std::move(entries_), is_optional};
  }

 private:
  static constexpr bool is_compiled = std::is_same_v<Entry, first_rest_pair>;

  // Appends the entries of `type` behind those already gathered, and returns whether it matches
  // the empty sequence. Callers rely on the new entries forming one run at the end of the list,
  // whose rests they then adjust.
  bool add(const model_ptr& type) {
    walk_.spend();
    return match(
        type->desc, [](const EmptyModel&) { return true; }, [](const NoneModel&) { return false; },
        [this](const TypeRefModel& reference) {
          return add_group(dereferenceable(reference.name));
        },
        [&](const Occurrence& bound) { return add_occurrence(type, bound); },
        [this](const SequenceModel& pair) { return add_sequence(pair); },
        [this](const ChoiceModel& pair) {
          // Both branches must be visited whatever the left one returns. Written as add(left) ||
          // add(right), an optional left branch would suppress the entries of the right one.
          const bool left_is_optional = add(pair.left);
          return add(pair.right) || left_is_optional;
        },
        [](const InterleaveModel&) -> bool { refuse_interleave(); },
        [&](const auto&) { return this->add_unit(type); });
  }

  bool add_group(rgroup_symbol group) {
    const auto add_definition = [this](const model_ptr& definition) { return add(definition); };
    if constexpr (is_compiled) {
      const model_ptr& unit = walk_.types.dereference_rgroup(group);
      // Only a group that is a unit becomes a letter; another group is entered and its entries
      // appear as if it were written in place.
      if (!is_unit(unit)) return walk_.enter(group, add_definition);
      entries_.push_back({get_unit_tag_from_model(unit), group, empty_sequence_type()});
      return false;
    } else {
      // The path holds the groups open at this moment, so that add_unit can copy it into each
      // entry.
      path_.push_back(group);
      const bool is_optional = walk_.enter(group, add_definition);
      path_.pop_back();
      return is_optional;
    }
  }

  bool add_unit(const model_ptr& unit) {
    if constexpr (is_compiled) {
      // In a compiled model units are reached through add_group, so one that arrives here was not
      // named by a group.
      refuse_unit(unit);
    } else {
      if (unit->is<DocumentModel>()) refuse_unit(unit);
      // Returning true lets the units behind the attribute come first: (attribute a, element b)
      // then yields an entry for b.
      if (mode_ == attributes::are_skipped && attribute_model(unit)) return true;
      walk_.spend(work_budget::node_cost + path_.size());
      typed_model content = declared_content(walk_.types, unit);
      // The path is kept outermost first and copied in reverse, innermost first.
      entries_.push_back({get_unit_tag_from_model(unit),
                          std::move(content),
                          {path_.rbegin(), path_.rend()},
                          empty_sequence_type()});
      return false;
    }
  }

  // Each unit that can start the body can start the occurrence, followed by the rest of the body
  // and then the remaining repetitions. For a{2,3} the entry is a, with the rest a{1,2}.
  bool add_occurrence(const model_ptr& type, const Occurrence& bound) {
    // With a maximum of zero the body is never entered and yields no entries; a minimum above zero
    // then leaves nothing that matches.
    if (bound.max == 0) return bound.min == 0;
    const std::size_t first = entries_.size();
    // The body is added on the left of || so that its entries are gathered even when the minimum
    // is zero.
    const bool is_optional = add(bound.body) || bound.min == 0;
    const model_ptr tail = after_one(type, bound);
    change_rests(first, [&](const model_ptr& rest) {
      // An empty rest is replaced by the tail itself. For a* the rest is then the very model that
      // was taken apart, and not a longer one at each step.
      return is_empty_seq_type(rest) ? tail : sequence_of(rest, tail);
    });
    return is_optional;
  }

  bool add_sequence(const SequenceModel& pair) {
    const std::size_t first = entries_.size();
    const bool left_is_optional = add(pair.left);
    // This has to happen before the right part is added, since it changes all entries from `first`
    // on. For (a?, b) the entry a gets the rest ((), b), and then b is added with the rest ()
    // because a? may be empty.
    change_rests(first, [&](const model_ptr& rest) { return sequence_of(rest, pair.right); });
    return left_is_optional && add(pair.right);
  }

  // What is left of an occurrence after its body has been matched once.
  static model_ptr after_one(const model_ptr& type, const Occurrence& bound) {
    const occurrence_bound min = occurrence::minus(1, bound.min);
    const occurrence_bound max = occurrence::minus(1, bound.max);
    // No repetition is left, so a? leaves () behind its a.
    if (max == 0) return empty_sequence_type();
    // Neither bound changed, as with a*, so the model is reused and no new one is built.
    if (min == bound.min && max == bound.max) return type;
    return fmkmodel(Occurrence{bound.body, min, max});
  }

  model_ptr sequence_of(const model_ptr& left, const model_ptr& right) {
    walk_.spend(work_budget::node_cost);
    return fmkmodel(SequenceModel{left, right});
  }

  // The alternatives of a choice mostly share their rest, and go on sharing it.
  template <typename Change>
  void change_rests(std::size_t first, Change change) {
    // Applies `change` to the entries from `first` on, but calls it once for a run of neighbours
    // with the same rest. In ((a | b | c), d) the three entries can thus share one new sequence.
    // Only neighbours are compared, so equal rests further apart are changed separately.
    walk_.spend(entries_.size() - first);
    model_ptr before;
    model_ptr after;
    for (Entry& entry : std::span(entries_).subspan(first)) {
      if (entry.rest != before) after = change(before = entry.rest);
      entry.rest = after;
    }
  }

  type_walk& walk_;
  attributes mode_;
  std::vector<Entry> entries_;
  std::vector<rgroup_symbol> path_;  // outermost first
};

std::vector<first_rest_entry> inline_entries(type_walk& walk, attributes mode,
                                             const model_ptr& type) {
  return decomposition<first_rest_entry>(walk, mode).entries_of(type);
}

// An attribute that repeats leads back to a rest that was seen before, which adds nothing new.
void add_behind_attributes(type_walk& walk, const model_ptr& type, std::vector<model_ptr>& seen,
                           std::vector<first_rest_entry>& out) {
  // Collects the units that can come first once any leading attributes are passed. Each attribute
  // entry is replaced by the entries of its rest, recursively, so (attribute a, element b) gives
  // the entry for b.
  walk.spend(seen.size() + 1);
  // `seen` holds only the models on the current path, as each is popped on the way out. For
  // (attribute a)* the rest has the same structure as the model itself, and the recursion stops
  // here.
  for (const model_ptr& earlier : seen) {
    if (same_structure(earlier, type)) return;
  }
  seen.push_back(type);
  std::vector<first_rest_entry> entries = inline_entries(walk, attributes::count, type);
  for (const first_rest_entry& entry : entries) {
    if (entry.label.kind != label_kind::attribute) continue;
    add_behind_attributes(walk, entry.rest, seen, out);
  }
  // The remaining entries are moved out only after the loop above has finished with the list.
  // Units found behind attributes therefore precede those that need no attribute before them.
  for (first_rest_entry& entry : entries) {
    if (entry.label.kind != label_kind::attribute) out.push_back(std::move(entry));
  }
  seen.pop_back();
}

// Appends the alternatives of a union, each once.
void add_alternatives(type_walk& walk, const model_ptr& type, std::vector<model_ptr>& out) {
  walk.spend();
  // Nested choices are opened on both sides, so only the alternatives themselves are compared and
  // their grouping has no influence.
  if (const auto* choice = type->as<ChoiceModel>()) {
    add_alternatives(walk, choice->left, out);
    return add_alternatives(walk, choice->right, out);
  }
  // Each alternative is compared with all that are already known, and that scan is paid for here.
  walk.spend(out.size());
  for (const model_ptr& known : out) {
    if (same_structure(known, type)) return;
  }
  out.push_back(type);
}

// The rests of one unit, united in an order of their own: the same rests, met along other paths,
// then give the same model, and a walk over the rests of rests comes to an end.
model_ptr united_rests(type_walk& walk, std::span<const model_ptr> rests) {
  std::vector<model_ptr> alternatives;
  for (const model_ptr& rest : rests) add_alternatives(walk, rest, alternatives);
  // Identical rests shrink to one alternative, which is returned as it is, without a choice around
  // it.
  if (alternatives.size() == 1) return alternatives.front();
  std::sort(alternatives.begin(), alternatives.end(), [](const model_ptr& a, const model_ptr& b) {
    return structure_hash(a) < structure_hash(b);
  });
  model_ptr united = alternatives.back();
  // Builds the choice from the end, nested to the right: three alternatives give (first | (second
  // | third)). The list is not empty here, because each unit is recorded along with at least one
  // rest.
  for (std::size_t place = alternatives.size() - 1; place-- > 0;) {
    united = fmkmodel(ChoiceModel{alternatives[place], united});
  }
  return united;
}

// Leaves one entry per unit, at the place and with the label of its first occurrence. For (a, b) |
// (a, c) the two entries for a become one, whose rest is the choice of both rests.
void merge_same_units(type_walk& walk, std::vector<first_rest_pair>& entries) {
  std::unordered_map<rgroup_symbol, std::vector<model_ptr>> rests;
  for (const first_rest_pair& entry : entries) rests[entry.letter].push_back(entry.rest);
  // As many units as entries means that no unit occurs twice, and the list can stay as it is.
  if (rests.size() == entries.size()) return;
  std::vector<first_rest_pair> merged;
  for (const first_rest_pair& entry : entries) {
    const auto found = rests.find(entry.letter);
    if (found == rests.end()) continue;
    merged.push_back({entry.label, entry.letter, united_rests(walk, found->second)});
    // Erasing the unit marks it as done, so later entries with the same letter are skipped above.
    rests.erase(found);
  }
  entries = std::move(merged);
}

}  // namespace

bool empty(const schema& types, const model_ptr& type) {
  type_walk walk(types);
  return matches_empty(walk, attributes::count, type);
}

bool empty_or_attribute(const schema& types, const model_ptr& type) {
  type_walk walk(types);
  return matches_empty(walk, attributes::are_skipped, type);
}

// Prepares a model for the operations on compiled schemas, which expect units to be named by
// groups.
model_ptr model_normalize(const compiled_schema& types, const model_ptr& type) {
  type_walk walk(types);
  return inline_groups(walk, type);
}

// The entries are not merged: a unit that can start the model in two ways appears twice, each time
// with its own rest.
std::vector<first_rest_pair> first_rest(type_walk& walk, const model_ptr& type) {
  return decomposition<first_rest_pair>(walk, attributes::count).entries_of(type);
}

std::pair<std::vector<first_rest_pair>, bool> first_rest_and_emptiness(type_walk& walk,
                                                                       const model_ptr& type) {
  return decomposition<first_rest_pair>(walk, attributes::count).decomposed(type);
}

deterministic_entries first_rest_deterministic(type_walk& walk, const model_ptr& type) {
  auto [entries, is_optional] = first_rest_and_emptiness(walk, type);
  walk.spend(entries.size() * work_budget::transition_cost);
  // Merging must come before the overlap test, in which two entries of the same unit would count
  // as a conflict. What is still refused is an overlap between different units.
  merge_same_units(walk, entries);
  std::vector<std::optional<unit_symbol>> labels;
  labels.reserve(entries.size());
  // The labels are in the order of the entries, so a place found in the index is also a position
  // in the list of entries.
  for (const first_rest_pair& entry : entries) labels.emplace_back(entry.label);
  label_index index(std::move(labels));
  if (index.has_overlap()) {
    throw error::query(error::Non_Deterministic_Regexp,
                       "Model " + bprintf(print::print_model, type) + " is non deterministic");
  }
  return {std::move(entries), std::move(index), is_optional};
}

std::vector<first_rest_entry> first_rest_with_model(const schema& types, const model_ptr& type) {
  type_walk walk(types);
  return inline_entries(walk, attributes::count, type);
}

// For (attribute a, element b) this lists b, where first_rest_with_model lists only a, with b in
// its rest.
std::vector<first_rest_entry> first_rest_with_model_attributes(const schema& types,
                                                               const model_ptr& type) {
  type_walk walk(types);
  return inline_entries(walk, attributes::are_skipped, type);
}

std::vector<first_rest_entry> first_rest_with_model_discard_attributes(const schema& types,
                                                                       const model_ptr& type) {
  type_walk walk(types);
  std::vector<model_ptr> seen;
  std::vector<first_rest_entry> entries;
  // Attributes are passed by following their rests and not by skipping them, so an attribute that
  // must occur is consumed before the units behind it are reached.
  add_behind_attributes(walk, type, seen, entries);
  return entries;
}

}  // namespace korvu::schemautil

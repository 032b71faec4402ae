#include "types/algebra/content_matching.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundations/overloaded.hpp"
#include "foundations/syntax/print_types.hpp"
#include "types/algebra/first_rest.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/schema/model_structure.hpp"
#include "types/schema/predefined_types.hpp"

namespace korvu::subsumption {
namespace {

// In a sequence nested to the right, the rest after a unit is a part of the model. Nested to the
// left, as the parser builds it, each rest would be a new copy.
model_ptr leaning_right(const model_ptr& type) {
  check_stack();
  return type->is<SequenceModel>() ? nest_right(type, leaning_right)
                                   : map_parts(type, leaning_right);
}

bool is_choice_of_units(const model_ptr& type) {
  check_stack();
  const auto* choice = type->as<ChoiceModel>();
  if (!choice) return type->is<TypeRefModel>();
  return is_choice_of_units(choice->left) && is_choice_of_units(choice->right);
}

// Whether the model takes its units in any order and number, as node* does.
bool repeats_freely(const model_ptr& type) {
  const auto* bound = type->as<Occurrence>();
  return bound && bound->min == 0 && bound->max.is_unbounded() && is_choice_of_units(bound->body);
}

// Appends the units of a model. False if it has a part that could keep one of them out of every
// word.
bool add_units(const model_ptr& type, std::vector<model_ptr>& units) {
  check_stack();
  const auto* bound = type->as<Occurrence>();
  if (type->is<NoneModel>() || type->is<InterleaveModel>() ||
      (bound && (bound->max == 0 || bound->min > 1))) {
    return false;
  }
  if (type->is<TypeRefModel>()) units.push_back(type);
  const model_parts parts = parts_of(type);
  return (!parts.first || add_units(*parts.first, units)) &&
         (!parts.second || add_units(*parts.second, units));
}

// Whether a model has a word whose units all have values. A unit whose content leads back to it
// has a value only if some other way ends, so a unit under way counts as having none; an answer
// found while one is under way is kept only if it is yes.
class inhabitation {
 public:
  inhabitation(type_walk& walk, unit_values& units) : walk_(walk), units_(units) {}

  bool has_value(const model_ptr& type) {
    walk_.spend();
    if (!is_composite(type)) return compute(type);
    if (const auto known = models_.find(type.get()); known != models_.end()) {
      return known->second.second;
    }
    const bool answer = compute(type);
    if (answer || under_way_.empty()) models_.try_emplace(type.get(), type, answer);
    return answer;
  }

  bool unit_has_value(rgroup_symbol group) {
    if (const auto known = units_.find(group); known != units_.end()) return known->second;
    if (!under_way_.insert(group).second) return false;
    const typed_model content =
        schemautil::declared_content(walk_.types, walk_.types.dereference_rgroup(group));
    const bool answer = !content || has_value(content);
    under_way_.erase(group);
    if (answer || under_way_.empty()) units_.emplace(group, answer);
    return answer;
  }

 private:
  bool compute(const model_ptr& type) {
    const auto recur = [this](const model_ptr& part) { return has_value(part); };
    return match(
        type->desc, [](const EmptyModel&) { return true; }, [](const NoneModel&) { return false; },
        [&](const TypeRefModel& reference) {
          const rgroup_symbol group = dereferenceable(reference.name);
          if (schemautil::is_unit_type(walk_.types, group)) return unit_has_value(group);
          return walk_.follow(reference, recur);
        },
        [&](const Occurrence& bound) { return bound.min == 0 || recur(bound.body); },
        [&](const SequenceModel& pair) { return recur(pair.left) && recur(pair.right); },
        [&](const InterleaveModel& pair) { return recur(pair.left) && recur(pair.right); },
        [&](const ChoiceModel& pair) { return recur(pair.left) || recur(pair.right); },
        [](const auto&) { return true; });
  }

  type_walk& walk_;
  std::unordered_map<const model*, std::pair<model_ptr, bool>> models_;  // keeps the key in use
  unit_values& units_;
  std::unordered_set<rgroup_symbol> under_way_;
};

// Visits each pair of rests that the two models can reach together once, depth first.
class product_walk {
 public:
  product_walk(const compiled_schema& small_types, const compiled_schema& big_types,
               unit_values& values, mismatch could_not_map)
      : small_walk_(small_types),
        big_walk_(big_types),
        values_(small_walk_, values),
        could_not_map_(std::move(could_not_map)) {}

  bool has_value(const model_ptr& small) { return values_.has_value(small); }

  mismatch run(const model_pair& models) {
    pending_.push_back(models);
    seen_.insert(models);
    while (!pending_.empty()) {
      const model_pair next = std::move(pending_.back());
      pending_.pop_back();
      if (mismatch failure = step(next)) return failure;
    }
    return {};
  }

  std::vector<subsumption_mapping::binding> pairs() && {
    std::sort(pairs_.begin(), pairs_.end(), [](const auto& a, const auto& b) {
      return std::pair(a.first.id, a.second.id) < std::pair(b.first.id, b.second.id);
    });
    return std::move(pairs_);
  }

 private:
  mismatch step(const model_pair& models) {
    const auto [small, small_is_optional] =
        schemautil::first_rest_and_emptiness(small_walk_, models.small);
    const auto big = schemautil::first_rest_deterministic(big_walk_, models.big);
    if (small_is_optional && !big.is_optional) return could_not_map_;
    for (const first_rest_pair& entry : small) {
      if (!values_.unit_has_value(entry.letter) || !values_.has_value(entry.rest)) continue;
      const auto place = big.labels.first_covering(entry.label);
      if (!place) {
        return [label = entry.label] {
          return error::query(error::Unmapped_Type, label.label_string());
        };
      }
      const first_rest_pair& partner = big.entries[*place];
      const std::uint64_t key = std::uint64_t{entry.letter.id} << 32 | partner.letter.id;
      if (paired_.insert(key).second) pairs_.emplace_back(entry.letter, partner.letter);
      model_pair rests{entry.rest, partner.rest};
      if (seen_.insert(rests).second) pending_.push_back(std::move(rests));
    }
    return {};
  }

  type_walk small_walk_;
  type_walk big_walk_;
  inhabitation values_;
  mismatch could_not_map_;
  std::unordered_set<model_pair> seen_;
  std::vector<model_pair> pending_;
  std::unordered_set<std::uint64_t> paired_;
  std::vector<subsumption_mapping::binding> pairs_;
};

}  // namespace

mismatch mismatch_of(query_error_kind kind, const char* message) {
  return [kind, message] { return error::query(kind, message); };
}

content_match model_subsumes(const compiled_schema& small_types, const compiled_schema& big_types,
                             const model_ptr& small, const model_ptr& big, unit_values& values) {
  const model_pair normal{leaning_right(schemautil::model_normalize(small_types, small)),
                          leaning_right(schemautil::model_normalize(big_types, big))};
  product_walk walk(small_types, big_types, values, [small, big] {
    return error::query(error::Mapping_Failure, "Could not map models during subsumption: " +
                                                    bprintf(print::print_model, small) +
                                                    " to: " + bprintf(print::print_model, big));
  });
  if (!walk.has_value(normal.small)) return {};
  if (normal.big->is<NoneModel>()) {
    return {mismatch_of(error::Mapping_Failure, "Super type is None")};
  }

  // Every path step asks this kind of question, to which the order of the units is nothing.
  model_pair question = normal;
  if (std::vector<model_ptr> units; repeats_freely(normal.big) && add_units(normal.small, units)) {
    question.small = schemautil::weakunion_types(units);
  }
  mismatch failure = walk.run(question);
  if (failure) return {std::move(failure)};
  return {.pairs = std::move(walk).pairs()};
}

}  // namespace korvu::subsumption

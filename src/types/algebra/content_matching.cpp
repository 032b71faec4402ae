#include "types/algebra/content_matching.hpp"

#include <unordered_set>
#include <utility>

#include "foundations/syntax/print_types.hpp"
#include "types/algebra/first_rest.hpp"
#include "types/algebra/glushkov.hpp"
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

// Walks two normalised models in step, depth first, visiting each pair of rests once.
class unit_pairing {
 public:
  unit_pairing(const compiled_schema& small_types, const compiled_schema& big_types)
      : small_walk_(small_types), big_walk_(big_types) {}

  mismatch run(const model_pair& models) {
    pending_.push_back(models);
    seen_.insert(models);
    while (!pending_.empty()) {
      const model_pair next = std::move(pending_.back());
      pending_.pop_back();
      if (mismatch failure = pair_first_units(next)) return failure;
    }
    return {};
  }

  const subsumption_mapping& mapping() const { return mapping_; }

 private:
  // An interleave has no first units here; the comparison of the languages refuses it.
  std::vector<first_rest_pair> first_of_small(const model_ptr& small) {
    try {
      return schemautil::first_rest(small_walk_, small);
    } catch (const error::query&) {
      return {};
    }
  }

  mismatch pair_first_units(const model_pair& models) {
    const std::vector<first_rest_pair> small = first_of_small(models.small);
    const auto big = schemautil::first_rest_deterministic(big_walk_, models.big);

    std::vector<const first_rest_pair*> partners;
    partners.reserve(small.size());
    for (const first_rest_pair& entry : small) {
      const auto place = big.labels.first_covering(entry.label);
      if (!place) {
        return [label = entry.label] {
          return error::query(error::Unmapped_Type, label.label_string());
        };
      }
      partners.push_back(&big.entries[*place]);
    }

    mismatch failure;
    for (std::size_t index = small.size(); index-- > 0 && !failure;) {
      pair_units(mapping_, {small[index].letter, partners[index]->letter}, failure);
      model_pair rests{small[index].rest, partners[index]->rest};
      if (seen_.insert(rests).second) pending_.push_back(std::move(rests));
    }
    return failure;
  }

  type_walk small_walk_;
  type_walk big_walk_;
  subsumption_mapping mapping_;
  std::unordered_set<model_pair> seen_;
  std::vector<model_pair> pending_;
};

bool offers(const model_ptr& type, const model_ptr& alternative) {
  const auto* choice = type->as<ChoiceModel>();
  return same_structure(type, alternative) ||
         (choice && (same_structure(choice->left, alternative) ||
                     same_structure(choice->right, alternative)));
}

// Many alternatives often get one partner, a wildcard. Left as they are, a repeated choice of n of
// them would make an automaton of n * n transitions.
model_ptr without_repetition(const model_ptr& type) {
  const auto* choice = type->as<ChoiceModel>();
  if (!choice) return type;
  if (offers(choice->right, choice->left)) return choice->right;
  return offers(choice->left, choice->right) ? choice->left : type;
}

// A unit that the walk did not reach occurs in no word of the model.
model_ptr apply_mapping(const model_ptr& type, const subsumption_mapping& mapping) {
  check_stack();
  if (const auto* unit = type->as<TypeRefModel>()) {
    const auto partner = mapping.image(unit->name.resolved());
    return partner ? fmkmodel(TypeRefModel{*partner}) : typeutil::empty_choice_type();
  }
  return without_repetition(
      map_parts(type, [&](const model_ptr& part) { return apply_mapping(part, mapping); }));
}

}  // namespace

mismatch mismatch_of(query_error_kind kind, const char* message) {
  return [kind, message] { return error::query(kind, message); };
}

bool pair_units(subsumption_mapping& mapping, subsumption_mapping::binding units,
                mismatch& failure) {
  const auto old = mapping.offer(units.first, units.second);
  if (old && *old != units.second) {
    failure = [units, other = *old] {
      return subsumption_mapping::mapped_twice(units.first, units.second, other);
    };
  }
  return !old;
}

content_match model_subsumes(const compiled_schema& small_types, const compiled_schema& big_types,
                             const model_ptr& small, const model_ptr& big) {
  const model_pair normal{leaning_right(schemautil::model_normalize(small_types, small)),
                          leaning_right(schemautil::model_normalize(big_types, big))};
  if (normal.small->is<NoneModel>()) return {};
  if (normal.big->is<NoneModel>()) {
    return {mismatch_of(error::Mapping_Failure, "Super type is None")};
  }

  unit_pairing pairing(small_types, big_types);
  // Every path step asks this kind of question, to which the order of the units is nothing.
  if (std::vector<model_ptr> units; repeats_freely(normal.big) && add_units(normal.small, units)) {
    mismatch failure = pairing.run({schemautil::weakunion_types(units), normal.big});
    return {std::move(failure), pairing.mapping().content()};
  }
  if (mismatch failure = pairing.run(normal)) return {std::move(failure)};
  const model_ptr renamed = apply_mapping(normal.small, pairing.mapping());
  if (same_structure(renamed, normal.big) || glushkov::includes(renamed, normal.big)) {
    return {.pairs = pairing.mapping().content()};
  }
  return {[small, big] {
    return error::query(error::Mapping_Failure, "Could not map models during subsumption: " +
                                                    bprintf(print::print_model, small) +
                                                    " to: " + bprintf(print::print_model, big));
  }};
}

}  // namespace korvu::subsumption

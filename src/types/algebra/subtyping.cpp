// Matching two content models pairs their units (content_matching.hpp). Each pair of units is then
// compared, which matches their contents and finds more pairs. A pair is compared once, so a
// recursive type is accepted when nothing on the way fails.
//
// What the comparison of two units yields depends on nothing but the two, so for the units of the
// schema itself it is remembered, as are the answers to whole questions.
#include "types/algebra/subtyping.hpp"

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "types/algebra/content_matching.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/schema/model_structure.hpp"

namespace korvu {

struct subtype_memo : ref_counted {
  // A host may ask new questions of one schema for ever.
  static constexpr std::size_t capacity = 1 << 17;

  std::unordered_map<model_pair, bool> answers;
  std::unordered_map<std::uint64_t, subsumption::content_match> unit_matches;
  // Pairs that fit, with every pair that they lead to. A question that pairs its units in the
  // same way need not follow them again.
  subsumption_mapping proven;
};

namespace subsumption {
namespace {

using binding = subsumption_mapping::binding;

// Why no value of the first unit can be a value of the second, whatever their contents.
mismatch compare_labels(const model_ptr& small, const model_ptr& big) {
  const auto small_label = schemautil::find_unit_tag(small);
  const auto big_label = schemautil::find_unit_tag(big);
  if (!small_label || !big_label || small_label->kind != big_label->kind) {
    return mismatch_of(error::Internal_Error,
                       "Checking subsumption on non incompatible unit types");
  }
  if (small_label->subtag(*big_label)) return {};
  return mismatch_of(error::Mapping_Failure,
                     small_label->kind == label_kind::attribute ? "Attribute tags unmatched"
                     : small_label->kind == label_kind::element ? "Element tags unmatched"
                                                                : "Mapping incompatible base type");
}

content_match unit_type_subsumes(const compiled_schema& small_types,
                                 const compiled_schema& big_types, binding units) {
  schemautil::check_unit_type(small_types, units.first);
  schemautil::check_unit_type(big_types, units.second);
  const model_ptr& small = small_types.dereference_rgroup(units.first);
  const model_ptr& big = big_types.dereference_rgroup(units.second);
  const typed_model small_content = schemautil::declared_content(small_types, small);
  const typed_model big_content = schemautil::declared_content(big_types, big);
  if (mismatch failure = compare_labels(small, big)) return {std::move(failure)};
  if (!small_content) return {};
  return model_subsumes(small_types, big_types, small_content, big_content);
}

// Adds the pairs of `first` to the mapping and, depth first, all those that their comparison
// leads to. What `compare` returns need only last until it is called again.
mismatch units_subsumes(const content_match& first, subsumption_mapping& mapping,
                        function_ref<const content_match&(binding)> compare) {
  std::vector<binding> pending;
  for (const content_match* match = &first;;) {
    mismatch failure = match->failure;
    for (auto pair = match->pairs.rbegin(); pair != match->pairs.rend() && !failure; ++pair) {
      if (pair_units(mapping, *pair, failure)) pending.push_back(*pair);
    }
    if (failure || pending.empty()) return failure;
    match = &compare(pending.back());
    pending.pop_back();
  }
}

subsumption_mapping mapping_or_failure(const compiled_schema& small_types,
                                       const compiled_schema& big_types,
                                       const content_match& first) {
  subsumption_mapping mapping;
  content_match latest;
  const auto compare = [&](binding units) -> const content_match& {
    return latest = unit_type_subsumes(small_types, big_types, units);
  };
  if (const mismatch failure = units_subsumes(first, mapping, compare)) throw failure();
  return mapping;
}

// One question about the types of one schema.
class inquiry {
 public:
  inquiry(const schema& source, subtype_memo& memo)
      : source_(source), declared_(compile_schema(source)), types_(declared_), memo_(memo) {}

  bool decide(const model_pair& question) {
    const model_ptr small = compile_model(source_, types_, {{}, "_root1"}, question.small);
    const model_ptr big = compile_model(source_, types_, {{}, "_root2"}, question.big);
    const content_match first = model_subsumes(types_, types_, small, big);
    if (all_units_fit(first)) return true;
    if (!departs_from_proven_) return false;
    memo_.proven = {};
    return all_units_fit(first);
  }

 private:
  bool all_units_fit(const content_match& first) {
    subsumption_mapping mapping;
    const auto compare = [this](binding units) -> const content_match& { return match_of(units); };
    if (units_subsumes(first, mapping, compare)) return false;
    for (const binding& units : mapping.content()) {
      if (is_lasting(units)) memo_.proven.add(units.first, units.second);
    }
    return true;
  }

  const content_match& match_of(binding units) {
    if (const auto proven = memo_.proven.image(units.first)) {
      // With another partner the unit may clash with the pairs that were skipped as proven.
      departs_from_proven_ = *proven != units.second;
      if (!departs_from_proven_) return latest_ = {};
      return latest_ = {mismatch_of(error::Mapping_Failure, "")};
    }
    const std::uint64_t key = std::uint64_t{units.first.id} << 32 | units.second.id;
    const auto known = memo_.unit_matches.find(key);
    if (known != memo_.unit_matches.end()) return known->second;
    latest_ = unit_type_subsumes(types_, types_, units);
    if (is_lasting(units)) memo_.unit_matches.emplace(key, latest_);
    return latest_;
  }

  // The groups made for this question mean something else in the next one.
  bool is_lasting(binding units) const {
    return declared_.find(units.first) && declared_.find(units.second);
  }

  const schema& source_;
  compiled_schema declared_;
  compiled_schema types_;  // with the groups of the question
  subtype_memo& memo_;
  content_match latest_;
  bool departs_from_proven_ = false;
};

subtype_memo& memo_of(const schema& types) {
  ref<subtype_memo>& memo = types.derived().subtypes;
  if (!memo || memo->answers.size() + memo->unit_matches.size() > subtype_memo::capacity) {
    memo = make_ref<subtype_memo>();
  }
  return *memo;
}

model_ptr root_of(const compiled_schema& types) {
  if (!types.root) throw error::query(error::Mapping_Failure, "Schema has no root type");
  return fmkmodel(ElementRef{*types.root});
}

}  // namespace

bool isSubtype(const schema& types, const model_ptr& small, const model_ptr& big) {
  subtype_memo& memo = memo_of(types);
  model_pair question{small, big};
  if (const auto known = memo.answers.find(question); known != memo.answers.end()) {
    return known->second;
  }
  bool answer = false;
  try {
    answer = inquiry(types, memo).decide(question);
  } catch (const error::query& failure) {
    if (failure.kind() == error::Non_Deterministic_Regexp) throw;
  }
  memo.answers.emplace(std::move(question), answer);
  return answer;
}

subsumption_mapping unit_subsumption(const compiled_schema& small_types,
                                     const compiled_schema& big_types, rgroup_symbol small,
                                     rgroup_symbol big) {
  return mapping_or_failure(small_types, big_types, {.pairs = {{small, big}}});
}

subsumption_mapping model_subsumption(const compiled_schema& small_types,
                                      const compiled_schema& big_types, const model_ptr& small,
                                      const model_ptr& big) {
  return mapping_or_failure(small_types, big_types,
                            model_subsumes(small_types, big_types, small, big));
}

subsumption_mapping schema_subsumption(const compiled_schema& small_types,
                                       const compiled_schema& big_types) {
  const model_ptr small_root = root_of(small_types);
  const model_ptr big_root = root_of(big_types);
  // A reference is a unit, so like every other unit it needs a group.
  compiled_schema small_extended = small_types;
  compiled_schema big_extended = big_types;
  const model_ptr small = compile_model(small_types, small_extended, {{}, "_root1"}, small_root);
  const model_ptr big = compile_model(big_types, big_extended, {{}, "_root2"}, big_root);
  return model_subsumption(small_extended, big_extended, small, big);
}

}  // namespace subsumption
}  // namespace korvu

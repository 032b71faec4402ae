// Matching two content models pairs their units (content_matching.hpp). Each pair of units is then
// compared, which matches their contents and finds more pairs. A pair is compared once, so a
// recursive type is accepted when nothing on the way fails; every pair met on the way to a yes is
// then a subtype pair of its own, and is remembered as one.
//
// The units of the questions get their groups by their structure (compilation.hpp), so the unit
// of one question is the unit of the next that holds it: the type of an element constructor holds
// the type of the one inside it. What the comparison of two units yields depends on nothing but
// the two, so it is remembered too, as are the answers to whole questions.
#include "types/algebra/subtyping.hpp"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundations/memos.hpp"
#include "foundations/stack_guard.hpp"
#include "types/algebra/content_matching.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/schema/model_structure.hpp"

namespace korvu {

struct subtype_memo : ref_counted {
  // A host may ask new questions of one schema for ever.
  static constexpr std::size_t capacity = 1 << 20;

  std::size_t size() const {
    return answers.size() + unit_matches.size() + proven.size() + small_units.known.size() +
           big_units.known.size() + values.size();
  }

  // The declarations, and the groups of the units of the questions; compiled by the first.
  std::optional<compiled_schema> types;
  unit_groups small_units;
  unit_groups big_units;
  std::unordered_map<model_pair, bool> answers;
  std::unordered_map<std::uint64_t, subsumption::content_match> unit_matches;
  std::unordered_set<std::uint64_t> proven;  // pairs of units of which the first fits the second
  subsumption::unit_values values;           // of the units of both sides
};

namespace subsumption {
namespace {

using binding = subsumption_mapping::binding;
using pair_set = std::unordered_set<std::uint64_t>;

std::uint64_t key_of(binding units) {
  return std::uint64_t{units.first.id} << 32 | units.second.id;
}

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
                                 const compiled_schema& big_types, binding units,
                                 unit_values& values) {
  schemautil::check_unit_type(small_types, units.first);
  schemautil::check_unit_type(big_types, units.second);
  const model_ptr& small = small_types.dereference_rgroup(units.first);
  const model_ptr& big = big_types.dereference_rgroup(units.second);
  const typed_model small_content = schemautil::declared_content(small_types, small);
  const typed_model big_content = schemautil::declared_content(big_types, big);
  if (mismatch failure = compare_labels(small, big)) return {std::move(failure)};
  if (!small_content) return {};
  return model_subsumes(small_types, big_types, small_content, big_content, values);
}

// Visits the pairs of `first` and, depth first, all those that their comparison leads to. What
// `compare` returns need only last until it is called again.
mismatch units_subsumes(const content_match& first, pair_set& visited,
                        function_ref<const content_match&(binding)> compare) {
  std::vector<binding> pending;
  for (const content_match* match = &first;;) {
    if (match->failure) return match->failure;
    for (auto pair = match->pairs.rbegin(); pair != match->pairs.rend(); ++pair) {
      if (visited.insert(key_of(*pair)).second) pending.push_back(*pair);
    }
    if (pending.empty()) return {};
    match = &compare(pending.back());
    pending.pop_back();
  }
}

std::vector<binding> pairs_or_failure(const compiled_schema& small_types,
                                      const compiled_schema& big_types, unit_values& values,
                                      const content_match& first) {
  pair_set visited;
  std::vector<binding> pairs;
  content_match latest;
  const auto compare = [&](binding units) -> const content_match& {
    pairs.push_back(units);
    return latest = unit_type_subsumes(small_types, big_types, units, values);
  };
  if (const mismatch failure = units_subsumes(first, visited, compare)) throw failure();
  return pairs;
}

// One question about the types of one schema.
class inquiry {
 public:
  inquiry(const schema& source, subtype_memo& memo) : source_(source), memo_(memo) {}

  bool decide(const model_pair& question) {
    if (!memo_.types) memo_.types = compile_schema(source_);
    compiled_schema& types = *memo_.types;
    const model_ptr small =
        compile_model(source_, types, {{}, "_root1"}, question.small, memo_.small_units);
    const model_ptr big =
        compile_model(source_, types, {{}, "_root2"}, question.big, memo_.big_units);
    const content_match first = model_subsumes(types, types, small, big, memo_.values);
    pair_set visited;
    const auto compare = [this](binding units) -> const content_match& { return match_of(units); };
    if (units_subsumes(first, visited, compare)) return false;
    memo_.proven.merge(visited);
    return true;
  }

 private:
  const content_match& match_of(binding units) {
    const std::uint64_t key = key_of(units);
    if (memo_.proven.contains(key)) return latest_ = {};
    const auto known = memo_.unit_matches.find(key);
    if (known != memo_.unit_matches.end()) return known->second;
    const compiled_schema& types = *memo_.types;
    return memo_.unit_matches.emplace(key, unit_type_subsumes(types, types, units, memo_.values))
        .first->second;
  }

  const schema& source_;
  subtype_memo& memo_;
  content_match latest_;
};

subtype_memo& memo_of(const schema& types) {
  ref<subtype_memo>& memo = types.derived().subtypes;
  if (!memo || memo->size() > subtype_memo::capacity) memo = make_ref<subtype_memo>();
  return *memo;
}

model_ptr root_of(const compiled_schema& types) {
  if (!types.root) throw error::query(error::Mapping_Failure, "Schema has no root type");
  return fmkmodel(ElementRef{*types.root});
}

// The groups of a question are named in the order in which all questions met their units, which
// would make a message depend on what was asked before. Asked alone, the question names them in
// its own order, and fails alike.
error::query alone(const schema& types, const model_pair& question, error::query failure) {
  compiled_schema own = compile_schema(types);
  const model_ptr small = compile_model(types, own, {{}, "_root1"}, question.small);
  const model_ptr big = compile_model(types, own, {{}, "_root2"}, question.big);
  try {
    unit_values values;
    pairs_or_failure(own, own, values, model_subsumes(own, own, small, big, values));
  } catch (const error::query& again) {
    if (again.kind() == failure.kind()) return again;
  }
  return failure;
}

struct by_structure {
  std::size_t operator()(const model_ptr& type) const { return structure_hash(type); }
  bool operator()(const model_ptr& a, const model_ptr& b) const { return same_structure(a, b); }
};

// A type built by sequences, choices and repetitions from its letters (its units and named types)
// holds only words of those letters, so it fits any type that the letters repeated at will fit.
// Where the same letters recur many times, as in the type of a long sequence, that question is
// far smaller. Null where there are few repeats, or where an interleaving could split a letter.
model_ptr letters_repeated(const model_ptr& type) {
  std::vector<model_ptr> letters;
  std::unordered_set<const model*> met;
  std::unordered_set<model_ptr, by_structure, by_structure> distinct;
  std::size_t occurrences = 0;
  std::vector<const model*> waiting{type.get()};
  while (!waiting.empty()) {
    const model& part = *waiting.back();
    waiting.pop_back();
    if (part.is<InterleaveModel>()) return {};
    if (part.is<EmptyModel>() || part.is<NoneModel>()) continue;
    if (const auto* sequence = part.as<SequenceModel>()) {
      waiting.insert(waiting.end(), {sequence->right.get(), sequence->left.get()});
    } else if (const auto* choice = part.as<ChoiceModel>()) {
      waiting.insert(waiting.end(), {choice->right.get(), choice->left.get()});
    } else if (const auto* repeated = part.as<Occurrence>()) {
      waiting.push_back(repeated->body.get());
    } else {
      ++occurrences;
      const model_ptr letter(&part);
      if (met.insert(&part).second && distinct.insert(letter).second) {
        letters.push_back(letter);
      }
    }
  }
  // Below this, the question is as cheap as it would be of the letters.
  constexpr std::size_t few_repeats = 16;
  if (letters.empty() || occurrences < 2 * letters.size() + few_repeats) return {};
  model_ptr any = letters.back();
  for (auto letter = letters.rbegin() + 1; letter != letters.rend(); ++letter) {
    any = fmkmodel(ChoiceModel{*letter, any}, type->loc);
  }
  return fmkmodel(Occurrence{any, 0, occurrence::unbounded}, type->loc);
}

// The type that a named type stands for, however many names lead to it.
// The type that a named type stands for, through a few names; a name that is not found stands for
// itself, and the full question then fails as it must.
model_ptr named_content(const schema& types, const model_ptr& type) {
  model_ptr content = type;
  try {
    for (std::size_t names = 0; content->is<TypeRefModel>() && names < 8; ++names) {
      const rgroup_symbol group = dereferenceable(content->as<TypeRefModel>()->name);
      if (schemautil::is_unit_type(types, group)) break;
      content = types.dereference_model(content);
    }
  } catch (const error::query&) {
    return type;
  }
  return content;
}

bool is_repetition(const model_ptr& type) {
  const auto* repeated = type->as<Occurrence>();
  return repeated && repeated->max.is_unbounded();
}

// What is sure of a type's words without looking into its units, which may have no value: an atomic
// value or a text always has one.
struct sure_words {
  bool any = false;        // it has a word
  bool non_empty = false;  // it has a word of one item or more
};

class word_survey {
 public:
  sure_words of(const model_ptr& type) {
    check_stack();
    // A part that only its parent holds is met once.
    if (!type->is_shared()) return compute(*type);
    if (const auto known = known_.find(type.get()); known != known_.end()) return known->second;
    const sure_words found = compute(*type);
    known_.emplace(type.get(), found);
    return found;
  }

 private:
  sure_words compute(const model& type) {
    if (type.is<EmptyModel>()) return {.any = true};
    if (type.is<AtomicModel>() || type.is<TextModel>()) return {.any = true, .non_empty = true};
    if (const auto* choice = type.as<ChoiceModel>()) {
      const sure_words left = of(choice->left);
      const sure_words right = of(choice->right);
      return {left.any || right.any, left.non_empty || right.non_empty};
    }
    const auto both = [this](const model_ptr& first, const model_ptr& second) -> sure_words {
      const sure_words left = of(first);
      const sure_words right = of(second);
      return {left.any && right.any,
              (left.non_empty && right.any) || (left.any && right.non_empty)};
    };
    if (const auto* sequence = type.as<SequenceModel>())
      return both(sequence->left, sequence->right);
    if (const auto* shuffle = type.as<InterleaveModel>())
      return both(shuffle->left, shuffle->right);
    if (const auto* repeated = type.as<Occurrence>()) {
      if (repeated->max == 0) return {.any = true};
      const sure_words body = of(repeated->body);
      return {repeated->min == 0 || body.any, body.non_empty};
    }
    return {};
  }

  std::unordered_map<const model*, sure_words> known_;
};

// Whether the question has the answer no, seen from the structure of the small type alone: a type
// with a value is within no type without one, and one with an item is not within ().
bool is_surely_outside(const model_ptr& small, const model_ptr& big) {
  if (!big->is<EmptyModel>() && !big->is<NoneModel>()) return false;
  const sure_words words = word_survey().of(small);
  return big->is<EmptyModel>() ? words.non_empty : words.any;
}

}  // namespace

bool isSubtype(const schema& types, const model_ptr& small, const model_ptr& big) {
  // Without memos, each question starts from nothing and leaves nothing behind.
  std::optional<subtype_memo> fresh;
  subtype_memo& memo = memos_may_answer() ? memo_of(types) : fresh.emplace();
  model_pair question{small, big};
  if (const auto known = memo.answers.find(question); known != memo.answers.end()) {
    return known->second;
  }
  bool answer = false;
  const model_ptr wide = memos_may_answer() ? named_content(types, big) : big;
  if (memos_may_answer() && is_surely_outside(small, wide)) {
    memo.answers.emplace(std::move(question), false);
    return false;
  }
  if (memos_may_answer() && is_repetition(wide)) {
    if (const model_ptr letters = letters_repeated(small)) {
      try {
        answer = isSubtype(types, letters, big);
      } catch (const error::query&) {
        // The question of the type itself decides, and fails if it must.
      }
    }
  }
  try {
    if (!answer) answer = inquiry(types, memo).decide(question);
  } catch (const error::query& failure) {
    if (failure.kind() == error::Non_Deterministic_Regexp) throw alone(types, question, failure);
  }
  memo.answers.emplace(std::move(question), answer);
  return answer;
}

std::vector<binding> unit_subsumption(const compiled_schema& small_types,
                                      const compiled_schema& big_types, rgroup_symbol small,
                                      rgroup_symbol big) {
  unit_values values;
  return pairs_or_failure(small_types, big_types, values, {.pairs = {{small, big}}});
}

std::vector<binding> model_subsumption(const compiled_schema& small_types,
                                       const compiled_schema& big_types, const model_ptr& small,
                                       const model_ptr& big) {
  unit_values values;
  return pairs_or_failure(small_types, big_types, values,
                          model_subsumes(small_types, big_types, small, big, values));
}

std::vector<binding> schema_subsumption(const compiled_schema& small_types,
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

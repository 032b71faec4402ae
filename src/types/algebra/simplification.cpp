// A pass rewrites each node once and reports whether it did; unions are flattened, and each of
// their alternatives is brought to its own fix point before the redundant ones are dropped.
//
// A reference that stands as an alternative is replaced by its definition, unless that definition
// holds the same alternative again inside an element or an attribute: replacing it would never end.
//
// The content of one element comes up in the type of nearly every expression that handles it, so
// what a pass makes of a content is remembered with the schema. So is every type that a fix point
// returned: typing builds each type around the simplified types of the subexpressions, and a pass
// that met them again would make a long list or a deep nesting cost the square of its size.
#include "types/algebra/simplification.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "foundations/conf.hpp"
#include "foundations/memos.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/syntax/print_types.hpp"
#include "types/algebra/label_index.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/algebra/subtyping.hpp"
#include "types/automata/work_budget.hpp"
#include "types/schema/model_structure.hpp"

namespace korvu {

struct simplification_memo : ref_counted {
  // A host may bring new types to one schema for ever.
  static constexpr std::size_t capacity = 1 << 16;

  struct outcome {
    model_ptr content;  // keeps the address of the key in use
    model_ptr result;
    bool changed;
  };
  std::unordered_map<const model*, outcome> contents;
  std::unordered_map<const model*, model_ptr> fixed;  // keeps the address of the key in use

  // The labels of a simplified union whose alternatives each have labels that cover only
  // themselves. A union made from it by adding alternatives takes the set over.
  struct exact_labels {
    model_ptr type;  // keeps the address of the key in use
    std::unordered_set<unit_symbol> labels;
  };
  std::unordered_map<const model*, exact_labels> unions;
};

namespace simplification {
namespace {

using schemautil::is_empty_choice_type;
using schemautil::is_empty_seq_type;

// One subtype question costs about as much as this many steps of a pass.
constexpr std::size_t question_cost = 100;

void trace(std::string_view header, std::span<const model_ptr> alternatives) {
  if (!conf::settings().debug_on) return;
  formatter& out = *formatter::standard_output();
  out.text(header);
  for (const model_ptr& each : alternatives) out.print("@?%a", with(print::print_model, each));
}

std::optional<rgroup_symbol> resolved_reference(const model_ptr& type) {
  const auto* reference = type->as<TypeRefModel>();
  if (!reference || !reference->name.is_resolved()) return std::nullopt;
  return reference->name.resolved();
}

// Appends the labels of the units that a value of the type can hold; an absent one for a reference.
void add_labels(const model_ptr& type, std::vector<std::optional<unit_symbol>>& labels) {
  check_stack();
  if (is_empty_seq_type(type) || is_empty_choice_type(type)) return;
  if (!is_composite(type)) return labels.push_back(schemautil::find_unit_tag(type));
  if (const auto* bound = type->as<Occurrence>(); bound && bound->max == 0) return;
  const model_parts parts = parts_of(type);
  add_labels(*parts.first, labels);
  if (parts.second) add_labels(*parts.second, labels);
}

simplification_memo& memo_of(const schema& types) {
  ref<simplification_memo>& memo = types.derived().simplified;
  if (!memo) memo = make_ref<simplification_memo>();
  return *memo;
}

// Looks for a group among the alternatives that simplifying its own definition would meet.
class recursion_search {
 public:
  recursion_search(const schema& types, work_budget& budget, rgroup_symbol group)
      : types_(types), budget_(budget), group_(group) {}

  // Throws Wrong_Args if the group is met outside of any node.
  bool meets_itself() {
    search(types_.dereference_rgroup(group_), true, false);
    return found_;
  }

 private:
  void search(const model_ptr& type, bool is_alternative, bool in_node) {
    budget_.spend();
    if (const auto group = resolved_reference(type); group && is_alternative) {
      if (*group == group_ && !in_node) throw cyclic_group(group_);
      found_ |= *group == group_;
      if (*group != group_ && searched_.emplace(*group, in_node).second) {
        budget_.spend(work_budget::node_cost);
        search(types_.dereference_rgroup(*group), true, in_node);
      }
    } else if (const auto* pair = type->as<SequenceModel>()) {
      search(pair->left, is_alternative && vanishes(pair->right), in_node);
      search(pair->right, is_alternative && vanishes(pair->left), in_node);
    } else if (const auto* bound = type->as<Occurrence>()) {
      search(bound->body, is_alternative && bound->min == 1 && bound->max == 1, in_node);
    } else if (const auto* choice = type->as<ChoiceModel>()) {
      search(choice->left, true, in_node);
      search(choice->right, true, in_node);
    } else if (type->is<LocalElement>() || type->is<LocalAttribute>()) {
      search(*parts_of(type).first, false, true);
    }
  }

  // Whether simplifying leaves nothing of the type, so that its neighbour takes their place.
  bool vanishes(const model_ptr& type) {
    budget_.spend();
    if (!is_composite(type)) return is_empty_seq_type(type) || is_empty_choice_type(type);
    const model_parts parts = parts_of(type);
    return (!parts.second || vanishes(*parts.second)) && vanishes(*parts.first);
  }

  const schema& types_;
  work_budget& budget_;
  rgroup_symbol group_;
  std::set<std::pair<rgroup_symbol, bool>> searched_;
  bool found_ = false;
};

class simplifier {
 public:
  explicit simplifier(const schema& types) : types_(types) {}

  model_ptr fix_point(model_ptr type) {
    // No rule rewrites a type without parts, so it needs neither a pass nor a place in the memo.
    if (!parts_of(type).first) return type;
    if (is_fixed(type)) return type;
    for (bool changed = true; changed;) std::tie(type, changed) = one_pass(type);
    remember_fixed(type);
    return type;
  }

  std::pair<model_ptr, bool> one_pass(const model_ptr& type) {
    const bool outer = std::exchange(changed_, false);
    model_ptr result = pass(type);
    return {std::move(result), std::exchange(changed_, outer)};
  }

  model_ptr rebuild_union(const model_ptr& type) {
    if (model_ptr extended = extended_union(type)) return extended;
    std::vector<model_ptr> alternatives;
    flatten(type, alternatives);
    trace("\nAfter deunion: \n", alternatives);
    for (model_ptr& each : alternatives) each = fix_point(each);
    trace("\nAfter simplify_ty: \n", alternatives);
    std::erase_if(alternatives, is_empty_choice_type);
    trace("\nAfter filter TNone: \n", alternatives);
    alternatives = without_covered(alternatives);
    trace("\nAfter elim_subtype_duplicates: \n", alternatives);
    model_ptr rebuilt = schemautil::weakunion_types(alternatives);
    trace("\nAfter weakunion: \n", {&rebuilt, 1});
    return rebuilt;
  }

  void flatten(const model_ptr& type, std::vector<model_ptr>& out) {
    budget_.spend(work_budget::node_cost);
    if (const auto* choice = type->as<ChoiceModel>()) {
      flatten(choice->left, out);
      flatten(choice->right, out);
    } else if (const auto group = resolved_reference(type); group && !is_recursive(*group)) {
      flatten(types_.dereference_rgroup(*group), out);
    } else {
      out.push_back(type);
    }
  }

  // A conditional or a typeswitch puts a few alternatives before a simplified union of many. When
  // no label of the new ones is among those of the union and all cover only themselves, no
  // alternative can cover one on the other side, and the union stays as it is behind them.
  // Null where that does not hold.
  model_ptr extended_union(const model_ptr& type) {
    const auto* choice = type->as<ChoiceModel>();
    if (!choice || !is_fixed(choice->right) || !choice->right->is<ChoiceModel>()) return nullptr;
    std::vector<model_ptr> added;
    flatten(choice->left, added);
    for (model_ptr& each : added) each = fix_point(each);
    std::erase_if(added, is_empty_choice_type);
    std::vector<std::optional<unit_symbol>> added_labels;
    for (const model_ptr& each : added) add_labels(each, added_labels);
    budget_.spend(added.size() + added_labels.size());

    auto& unions = memo_of(types_).unions;
    auto known = unions.find(choice->right.get());
    if (known == unions.end()) {
      auto labels = exact_labels_of(choice->right);
      if (!labels) return nullptr;
      known = unions
                  .try_emplace(choice->right.get(),
                               simplification_memo::exact_labels{choice->right, std::move(*labels)})
                  .first;
    }
    const std::unordered_set<unit_symbol>& labels = known->second.labels;
    for (const std::optional<unit_symbol>& label : added_labels) {
      if (!label || !label_index::is_exact(*label) || labels.contains(*label)) return nullptr;
    }
    if (added_labels.size() < added.size()) return nullptr;  // an alternative without labels

    const std::vector<model_ptr> kept = without_covered(added);
    model_ptr rebuilt = choice->right;
    for (auto each = kept.rbegin(); each != kept.rend(); ++each) {
      rebuilt = fmkmodel(ChoiceModel{*each, std::move(rebuilt)});
    }
    simplification_memo::exact_labels taken{rebuilt, std::move(known->second.labels)};
    unions.erase(known);
    for (const std::optional<unit_symbol>& label : added_labels) taken.labels.insert(*label);
    if (unions.size() > simplification_memo::capacity) unions.clear();
    unions.try_emplace(rebuilt.get(), std::move(taken));
    return rebuilt;
  }

  std::optional<std::unordered_set<unit_symbol>> exact_labels_of(const model_ptr& type) {
    std::vector<model_ptr> alternatives;
    flatten(type, alternatives);
    std::unordered_set<unit_symbol> labels;
    for (const model_ptr& each : alternatives) {
      std::vector<std::optional<unit_symbol>> own;
      add_labels(each, own);
      budget_.spend(own.size() + 1);
      if (own.empty()) return std::nullopt;
      for (const std::optional<unit_symbol>& label : own) {
        if (!label || !label_index::is_exact(*label)) return std::nullopt;
        labels.insert(*label);
      }
    }
    return labels;
  }

  std::vector<model_ptr> without_covered(std::span<const model_ptr> alternatives) {
    // A supertype must cover each label of a type. Looking up the one that fewest alternatives
    // cover spares most pairs their test, even where all the alternatives share a label.
    std::vector<std::optional<unit_symbol>> labels;
    std::vector<std::size_t> owners;  // the alternative of each label
    std::vector<std::size_t> firsts;  // the first label of each alternative
    for (std::size_t place = 0; place < alternatives.size(); ++place) {
      firsts.push_back(labels.size());
      add_labels(alternatives[place], labels);
      if (labels.size() == owners.size()) labels.emplace_back();
      budget_.spend(labels.size() - owners.size());
      owners.resize(labels.size(), place);
    }
    firsts.push_back(labels.size());
    const label_index index(labels);
    std::vector<std::optional<unit_symbol>> samples;
    for (std::size_t place = 0; place < alternatives.size(); ++place) {
      const auto own = std::span(labels).subspan(firsts[place], firsts[place + 1] - firsts[place]);
      samples.push_back(
          *std::min_element(own.begin(), own.end(), [&](const auto& a, const auto& b) {
            return index.count_covering(a) < index.count_covering(b);
          }));
    }

    std::vector<bool> dropped(alternatives.size());
    std::vector<model_ptr> kept;
    for (std::size_t place = 0; place < alternatives.size(); ++place) {
      const auto later = alternatives.subspan(place + 1);
      if (!later.empty()) trace("in elim_subtype : non-empty list", later);
      const auto is_covered_by = [&](std::size_t label) {
        budget_.spend();
        const std::size_t other = owners[label];
        return other != place && !dropped[other] &&
               is_subtype(alternatives[place], alternatives[other]);
      };
      dropped[place] = index.any_covering(samples[place], is_covered_by);
      if (!dropped[place]) kept.push_back(alternatives[place]);
    }
    return kept;
  }

 private:
  model_ptr pass(const model_ptr& type) {
    budget_.spend();
    if (!parts_of(type).first || is_fixed(type)) return type;
    return match(
        type->desc, [&](const Occurrence& bound) { return pass_occurrence(type, bound); },
        [&](const SequenceModel& pair) { return pass_sequence(type, pair); },
        [&](const ChoiceModel&) { return pass_choice(type); },
        [&](const DocumentModel&) { return type; },
        [&](const LocalElement& element) {
          return with_parts(type, pass_content(element.content));
        },
        [](const InterleaveModel&) -> model_ptr {
          throw error::query(error::Prototype_Error, "Ampersand not supported");
        },
        [&](const auto&) { return pass_parts(type); });
  }

  model_ptr pass_parts(const model_ptr& type) {
    if (parts_of(type).first) budget_.spend(work_budget::transition_cost);
    return map_parts(type, [this](const model_ptr& part) { return pass(part); });
  }

  model_ptr pass_content(const model_ptr& content) {
    if (!remembers()) return pass(content);
    auto& contents = memo_of(types_).contents;
    auto known = contents.find(content.get());
    if (known == contents.end()) {
      auto [result, changed] = one_pass(content);
      if (!changed && same_structure(result, content)) result = content;
      if (contents.size() > simplification_memo::capacity) contents.clear();
      known =
          contents
              .try_emplace(content.get(), simplification_memo::outcome{content, result, changed})
              .first;
    }
    changed_ |= known->second.changed;
    return known->second.result;
  }

  model_ptr pass_occurrence(const model_ptr& type, const Occurrence& bound) {
    const model_ptr& body = bound.body;
    if (bound.min == 1 && bound.max == 1) return changed(pass(body));
    if (is_empty_seq_type(body)) return changed(body);
    if (const auto* inner = body->as<Occurrence>()) {
      const occurrence_bound max = occurrence::mult(bound.max, inner->max);
      if (bound.min == 0) return bounded(inner->body, {0, max});
      return bounded(pass(inner->body), {occurrence::mult(bound.min, inner->min), max});
    }
    if (const auto* choice = body->as<ChoiceModel>(); choice && bound.min == 0) {
      if (is_empty_seq_type(choice->left)) return bounded(pass(choice->right), {0, bound.max});
      if (is_empty_seq_type(choice->right)) return bounded(pass(choice->left), {0, bound.max});
    }
    return pass_parts(type);
  }

  model_ptr pass_sequence(const model_ptr& type, const SequenceModel& pair) {
    if (is_empty_seq_type(pair.left)) return changed(pass(pair.right));
    if (is_empty_choice_type(pair.left)) return changed(pair.left);
    if (pair.left->is<SequenceModel>()) {
      return changed(nest_right(type, [this](const model_ptr& member) {
        budget_.spend(work_budget::node_cost);
        return pass(member);
      }));
    }
    if (is_empty_seq_type(pair.right)) return changed(pass(pair.left));
    if (is_empty_choice_type(pair.right)) return changed(pair.right);
    return pass_parts(type);
  }

  model_ptr pass_choice(const model_ptr& type) {
    model_ptr rebuilt = rebuild_union(type);
    const auto* choice = rebuilt->as<ChoiceModel>();
    if (!choice) return changed(std::move(rebuilt));
    if (is_empty_seq_type(choice->left)) return bounded(choice->right, occurrence::optional);
    if (is_empty_seq_type(choice->right)) return bounded(choice->left, occurrence::optional);
    return rebuilt;
  }

  model_ptr changed(model_ptr result) {
    changed_ = true;
    return result;
  }

  model_ptr bounded(const model_ptr& body, occurrence_range range) {
    return changed(fmkmodel(Occurrence{body, range.min, range.max}, body->loc));
  }

  bool is_fixed(const model_ptr& type) const {
    return remembers() && memo_of(types_).fixed.contains(type.get());
  }

  // The trace shows every step of every pass, and so every union each time that it is rebuilt.
  static bool remembers() { return !conf::settings().debug_on && memos_may_answer(); }

  void remember_fixed(const model_ptr& type) const {
    if (!remembers()) return;
    auto& fixed = memo_of(types_).fixed;
    if (fixed.size() > simplification_memo::capacity) fixed.clear();
    fixed.try_emplace(type.get(), type);
  }

  bool is_recursive(rgroup_symbol group) {
    const auto known = recursive_.find(group);
    if (known != recursive_.end()) return known->second;
    return recursive_[group] = recursion_search(types_, budget_, group).meets_itself();
  }

  // An alternative that is not deterministic is still a valid one; it just covers nothing.
  bool is_subtype(const model_ptr& small, const model_ptr& big) {
    // The descendants of a recursive element are many copies of a few declarations.
    if (schemautil::element_model(small) && same_structure(small, big)) return true;
    budget_.spend(question_cost);
    try {
      return subsumption::isSubtype(types_, small, big);
    } catch (const error::query&) {
      return false;
    }
  }

  const schema& types_;
  work_budget budget_;
  bool changed_ = false;  // in the pass under way
  std::unordered_map<rgroup_symbol, bool> recursive_;
};

}  // namespace

model_ptr rec_simplify_ty(const schema& types, const model_ptr& type) {
  return simplifier(types).fix_point(type);
}

std::pair<model_ptr, bool> simplify_one_ty(const schema& types, const model_ptr& type) {
  return simplifier(types).one_pass(type);
}

model_ptr simplify_union(const schema& types, const model_ptr& type) {
  return simplifier(types).rebuild_union(type);
}

std::vector<model_ptr> deunion_types(const schema& types, const model_ptr& type) {
  std::vector<model_ptr> alternatives;
  simplifier(types).flatten(type, alternatives);
  return alternatives;
}

std::vector<model_ptr> elim_subtype_duplicates(const schema& types,
                                               std::span<const model_ptr> alternatives) {
  return simplifier(types).without_covered(alternatives);
}

}  // namespace simplification
}  // namespace korvu

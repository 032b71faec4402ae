/*
 * Separates the attributes of a content model from its children, and classifies what is left.
 * There are two routes. Splitting walks the sequences of a model and insists that attributes come
 * before content, while extraction runs the units through a filter that puts () in place of the
 * unwanted ones, so order plays no part. The attributes that extraction leaves are then collected
 * with the occurrence bounds around them, which decide whether each is optional or required. The
 * walks written here follow group references through a type_walk and charge their work to it.
 */
#include "types/algebra/content_models.hpp"

#include <string>

#include "foundations/conf.hpp"
#include "foundations/syntax/print_types.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/schema/model_structure.hpp"
#include "types/schema/predefined_types.hpp"
#include "types/schema/type_walk.hpp"

namespace korvu::schemautil {
namespace {

using typeutil::empty_sequence_type;

std::string text_of(const model_ptr& type) { return bprintf(print::print_model, type); }

// Being noreturn, this may stand last in a function that has a result, as in
// get_element_content_model_kind.
[[noreturn]] void refuse(std::string message) {
  throw error::query(error::Internal_Error, std::move(message));
}

// `holds` sees leaves only: references are followed to their definition and composite models are
// opened, but neither is itself tested. The search stops at the first leaf that satisfies it.
bool contains(type_walk& walk, function_ref<bool(const model_ptr&)> holds, const model_ptr& type) {
  walk.spend();
  const auto recur = [&](const model_ptr& part) { return contains(walk, holds, part); };
  if (const auto* reference = type->as<TypeRefModel>()) return walk.follow(*reference, recur);
  if (!is_composite(type)) return holds(type);
  const model_parts parts = parts_of(type);
  // An occurrence has a body and no second part, hence the test before the second step.
  return recur(*parts.first) || (parts.second && recur(*parts.second));
}

// Neither part is ever null: () stands for a side that has nothing.
struct split_model {
  model_ptr attributes;
  model_ptr content;
};

split_model split(type_walk& walk, const model_ptr& type);

// Splits both halves and joins them side by side. For (attribute a, (attribute b, element c)) the
// left half gives a and (), the right half gives b and c, and the result is (a, b) and c.
split_model split_sequence(type_walk& walk, const SequenceModel& pair, const model_ptr& whole) {
  const split_model left = split(walk, pair.left);
  const split_model right = split(walk, pair.right);
  // Without this, two parts that have no attributes would seem to have some.
  const auto join = [&whole](const model_ptr& a, const model_ptr& b) {
    if (is_empty_seq_type(a) || is_empty_seq_type(b)) return is_empty_seq_type(a) ? b : a;
    return fmkmodel(SequenceModel{a, b}, whole->loc);
  };
  // Testing each pair is enough to find a misplaced attribute at any depth, because an inner
  // sequence has already merged its parts. In (element c, attribute a) the left content is c and
  // the right attributes are a, so the model is refused.
  if (!is_empty_seq_type(left.content) && !is_empty_seq_type(right.attributes)) {
    throw error::query(error::Type_Error, whole->loc, "Invalid content model " + text_of(whole));
  }
  return {join(left.attributes, right.attributes), join(left.content, right.content)};
}

split_model split(type_walk& walk, const model_ptr& type) {
  walk.spend(work_budget::node_cost);
  if (conf::settings().debug_on) {
    formatter::standard_output()->print("\nsplit_content_model: @?%a",
                                        with(print::print_model, type));
  }
  // The definition is split in place of the reference, so a group that holds both attributes and
  // children is divided between the two sides.
  if (const auto* reference = type->as<TypeRefModel>()) {
    return walk.follow(*reference, [&walk](const model_ptr& inner) { return split(walk, inner); });
  }
  if (const auto* pair = type->as<SequenceModel>()) return split_sequence(walk, *pair, type);
  if (type->is<InterleaveModel>()) {
    throw error::query(error::Type_Error, type->loc, "project: ampersand '&' not supported yet");
  }
  // Occurrences, choices and single units are not taken apart. One attribute anywhere inside sends
  // the whole part to the attribute side, so an optional attribute keeps its occurrence.
  if (contains(walk, attribute_model, type)) return {type, empty_sequence_type()};
  return {empty_sequence_type(), type};
}

// Whether an attribute within these bounds may be left out.
bool make_optional_tag(occurrence_range bounds) {
  // An optional attribute arrives as 0..1 and gives true, a plain one as 1..1 and gives false.
  // Unbounded limits are turned away before the numeric tests.
  if (bounds.max.is_unbounded() || bounds.min.is_unbounded()) {
    refuse("Cannot have maxOccurs = unbounded in attribute model");
  }
  if (bounds.max > 1) refuse("Cannot have maxOccurs > 1 in attribute model");
  if (bounds.min == 0 && bounds.max < 1) refuse("Cannot have maxOccurs < 1 in attribute model");
  if (bounds.min > 1) refuse("Cannot have minOccurs > 1 in attribute model");
  return bounds.min == 0;
}

// Sorts the attributes of a model into optional and required uses. Units that are no attributes
// match no branch of collect and are passed over in silence. The result is moved out at the end,
// so each model needs a collector of its own.
class attribute_collector {
 public:
  explicit attribute_collector(const schema& types) : walk_(types) {}

  // `bounds` are those of the nearest occurrence around `type`.
  void collect(const model_ptr& type, occurrence_range bounds) {
    walk_.spend();
    if (attribute_model(type)) {
      // The path is copied into every use, so its length is part of the price.
      walk_.spend(work_budget::node_cost + path_.size());
      auto& list = make_optional_tag(bounds) ? uses.optional : uses.required;
      list.push_back({type, {path_.rbegin(), path_.rend()}});
    } else if (const auto* reference = type->as<TypeRefModel>()) {
      path_.push_back(dereferenceable(reference->name));
      // The bounds pass through the reference unchanged: an attribute in a group that is marked
      // optional is itself optional.
      walk_.enter(path_.back(), [&](const model_ptr& definition) { collect(definition, bounds); });
      path_.pop_back();
    } else if (const auto* bound = type->as<Occurrence>()) {
      collect(bound->body, {bound->min, bound->max});
    } else if (is_composite(type)) {
      // Comparing the count before and after shows whether the choice contributed an attribute. A
      // choice that holds only children or () leaves it unchanged and is accepted.
      const std::size_t before = count();
      const model_parts parts = parts_of(type);
      collect(*parts.first, bounds);
      // This needs a composite with two parts, so the branch for occurrences has to stay ahead of
      // this one.
      collect(*parts.second, bounds);
      if (type->is<ChoiceModel>() && count() != before) {
        refuse("Cannot have choice group in attribute model");
      }
    }
  }

  attribute_uses uses;

 private:
  std::size_t count() const { return uses.optional.size() + uses.required.size(); }

  type_walk walk_;
  std::vector<rgroup_symbol> path_;  // outermost first
};

// Runs `work`, and reports its failure in the words of `describe`. A cyclic group keeps its own
// report, which names the declaration to mend.
template <typename Work, typename Describe>
auto explained(Work work, Describe describe) {
  // `describe` is called only on failure, so a successful run prints no model. Apart from
  // Wrong_Args, a query error of any kind leaves here as Internal_Error.
  try {
    return work();
  } catch (const error::query& failure) {
    if (failure.kind() == error::Wrong_Args) throw;
    refuse(describe());
  }
}

}  // namespace

model_ptr only_attribute_model(const model_ptr& unit) {
  return attribute_model(unit) ? unit : empty_sequence_type();
}

// The complement of only_attribute_model: of the two, exactly one keeps a given unit and the other
// gives ().
model_ptr only_non_attribute_model(const model_ptr& unit) {
  return attribute_model(unit) ? empty_sequence_type() : unit;
}

bool model_contains(const schema& types, function_ref<bool(const model_ptr&)> holds,
                    const model_ptr& type) {
  type_walk walk(types);
  return contains(walk, holds, type);
}

std::pair<model_ptr, model_ptr> split_content_model(const schema& types, const model_ptr& type) {
  type_walk walk(types);
  split_model parts = split(walk, type);
  return {std::move(parts.attributes), std::move(parts.content)};
}

model_ptr extract_content_model(const schema& types, const model_ptr& type) {
  return explained([&] { return apply_to_unit_types(types, only_non_attribute_model, type); },
                   [&] { return "Error processing content model: " + text_of(type); });
}

attribute_uses process_attribute_model(const schema& types, const model_ptr& type) {
  attribute_collector collector(types);
  collector.collect(type, occurrence::one);
  return std::move(collector.uses);
}

std::pair<attribute_uses, model_ptr> extract_attribute_model(const schema& types,
                                                             const model_ptr& type) {
  // Children become () before the attributes are collected, but the choices around them remain. A
  // choice between an element and an attribute is therefore still refused. This first step lies
  // outside `explained`, so its own errors pass through unchanged.
  const model_ptr attributes = apply_to_unit_types(types, only_attribute_model, type);
  return {explained([&] { return process_attribute_model(types, attributes); },
                    [&] {
                      return "Error processing attribute model: " + text_of(attributes) +
                             " derived from original model: " + text_of(type);
                    }),
          extract_content_model(types, type)};
}

content_model_kind get_element_content_model_kind(const schema& types, const typed_model& content) {
  const model_ptr children = extract_content_model(types, content);
  // The tests run in order and the first that holds decides. MixedContent is thus left for nodes
  // that are not all complex, and a model that joins atomic values with nodes satisfies none and
  // is refused.
  if (empty_type(types, children)) return EmptyContent;
  if (forall_unit_types(types, is_simple, children)) return SimpleContent;
  if (forall_unit_types(types, is_complex_node, children)) return ElementContent;
  if (forall_unit_types(types, is_node, children)) return MixedContent;
  refuse("Unrecognized element content model" + text_of(content));
}

model_ptr get_attribute_content_model_kind(const schema& types, const typed_model& content) {
  if (!forall_unit_types(types, is_simple, content)) refuse("Unrecognized attribute content model");
  return content;
}

}  // namespace korvu::schemautil

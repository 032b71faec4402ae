/*
 * Flattens a model into the list of units that can occur in it, and computes how few and how many
 * items it allows. One recursive walk does both: units are appended to a shared list while the
 * bounds of each part are returned and combined on the way up. The plain form stops at the units
 * themselves, and the recursive form goes on into the content of elements. There, sets of visited
 * groups and elements bring recursive declarations to an end, at the price of looser bounds.
 */
#include "types/algebra/factoring.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "foundations/overloaded.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/schema/predefined_types.hpp"
#include "types/schema/type_walk.hpp"

namespace korvu::schemautil {
namespace {

using occurrence::ub_add;
using occurrence::ub_mult;

// Each operation appends the units of a model to one list, and returns how many items it has.
class factoring {
 public:
  explicit factoring(const schema& types) : walk_(types) {}

  // Moves the list out, so a factoring object serves for one model.
  factored_units finish(occurrence_range count) {
    return {std::move(units_), count.min, count.max};
  }

  // For (a, b?) the list becomes a, b: a counts 1..1, b? counts 0..1, and the sequence adds them
  // to 1..2.
  occurrence_range items(const model_ptr& type) {
    const auto recur = [this](const model_ptr& part) { return items(part); };
    if (const auto count = of_regular_part(type, recur, "factor")) return *count;
    if (const auto* reference = type->as<TypeRefModel>()) return walk_.follow(*reference, recur);
    return add(walk_.types.dereference_elem_attr(type), occurrence::one);
  }

  // The same for the top of a type, where an attribute is its own descendant-or-self although
  // it is no descendant of its element.
  occurrence_range descendants_or_self(const model_ptr& type) {
    const auto recur = [this](const model_ptr& part) { return descendants_or_self(part); };
    if (const auto count = of_regular_part(type, recur, "recfactor")) return *count;
    if (attribute_model(type)) return add(type, occurrence::one);
    return descendants(type);
  }

  // Lists the nodes at this level together with everything below them, each node ahead of its own
  // content.
  occurrence_range descendants(const model_ptr& type) {
    const auto recur = [this](const model_ptr& part) { return descendants(part); };
    if (const auto count = of_regular_part(type, recur, "recfactor")) return *count;
    if (const auto* reference = type->as<TypeRefModel>()) return descendants_of(*reference);
    if (const auto* reference = type->as<ElementRef>()) return descendants_of(type, *reference);
    if (attribute_model(type)) return add_nothing(occurrence::one);
    if (is_simple(type)) return add_nothing({0, 0});
    // The node itself is the one item added to the bounds of its content. If an element holds (b,
    // c?), with b and c empty, the content gives 1..2 and the element 2..3.
    add(type, occurrence::one);
    const typed_model content = declared_content(walk_.types, type);
    if (!content) return occurrence::one;
    const occurrence_range below = descendants(content);
    return {ub_add(1, below.min), ub_add(1, below.max)};
  }

 private:
  // Declarations that all refer to each other can be reached along more paths than can be listed.
  // Beyond this many units a declaration stays visited for good, which only loosens the bounds.
  static constexpr std::size_t exact_units = 2000;

  // Hands the count back so that a caller can add a unit and return its bounds in one step.
  occurrence_range add(model_ptr unit, occurrence_range count) {
    walk_.spend(work_budget::node_cost);
    units_.push_back(std::move(unit));
    return count;
  }

  occurrence_range add_nothing(occurrence_range count) {
    return add(typeutil::empty_choice_type(), count);
  }

  // Nothing for a unit or a type reference.
  template <typename Recur>
  std::optional<occurrence_range> of_regular_part(const model_ptr& type, Recur recur,
                                                  std::string_view operation) {
    using result = std::optional<occurrence_range>;
    walk_.spend();
    return match(
        type->desc,
        [&](const EmptyModel&) -> result {
          return add_nothing({0, 0});
        },
        [&](const NoneModel&) -> result {
          // A minimum above the maximum is neutral in a choice: none | a takes the smaller
          // minimum, 1, and the larger maximum, 1, and so gives 1..1 as a alone does.
          return add_nothing({occurrence::unbounded, 0});
        },
        [&](const Occurrence& bound) -> result {
          const occurrence_range body = recur(bound.body);
          // Limits multiply: (a, b?){2,3} has a body of 1..2 and gives 2..6.
          return {{ub_mult(body.min, bound.min), ub_mult(body.max, bound.max)}};
        },
        [&](const SequenceModel& pair) -> result {
          const occurrence_range left = recur(pair.left);
          const occurrence_range right = recur(pair.right);
          return {{ub_add(left.min, right.min), ub_add(left.max, right.max)}};
        },
        [&](const ChoiceModel& pair) -> result {
          // Either branch may be taken, so the bounds span both: (a, b) | c gives 1..2.
          const occurrence_range left = recur(pair.left);
          const occurrence_range right = recur(pair.right);
          return {{std::min(left.min, right.min), std::max(left.max, right.max)}};
        },
        [&](const InterleaveModel&) -> result {
          throw error::query(error::Type_Error, type->loc,
                             std::string(operation) + ": ampersand '&' not supported yet");
        },
        [](const auto&) { return result(); });
  }

  // The first time, the definition is walked in full. Met again while still marked as visited, the
  // group adds only the units at its own level, found by `items`, which does not enter elements
  // and so cannot recurse through their content.
  occurrence_range descendants_of(const TypeRefModel& reference) {
    const model_ptr& definition = walk_.types.dereference_group(reference.name);
    const rgroup_symbol group = reference.name.resolved();
    if (groups_.insert(group).second) return visit(groups_, group, definition);
    // Marks where the units of this group begin, so that the clean-up below leaves earlier entries
    // alone.
    const std::size_t first = units_.size();
    walk_.follow(reference, [this](const model_ptr& again) { return items(again); });
    // As on the first visit, attributes and atomic values are no descendants.
    for (model_ptr& unit : std::span(units_).subspan(first)) {
      if (attribute_model(unit) || is_simple(unit)) unit = typeutil::empty_choice_type();
    }
    // How deep the recursion goes is unknown, so the count that `items` returned is dropped for
    // the widest bounds.
    return occurrence::star;
  }

  occurrence_range descendants_of(const model_ptr& type, const ElementRef& reference) {
    const relem_symbol element = dereferenceable(reference.name);
    // A repeated element is listed by its reference and not entered again, in any number.
    if (!elements_.insert(element).second) return add(type, occurrence::star);
    return visit(elements_, element, walk_.types.dereference_elem_attr(type));
  }

  template <typename Name>
  occurrence_range visit(std::unordered_set<Name>& visited, Name name, const model_ptr& type) {
    // The name is released after the walk, so normally only declarations under way count as
    // visited. That keeps siblings exact: (a, a), with a an empty global element, gives 2..2,
    // where a name kept from the first a would make the second one unbounded.
    const occurrence_range count = descendants(type);
    if (units_.size() < exact_units) visited.erase(name);
    return count;
  }

  type_walk walk_;
  std::vector<model_ptr> units_;
  std::unordered_set<rgroup_symbol> groups_;
  std::unordered_set<relem_symbol> elements_;
};

}  // namespace

factored_units factor_aux(const schema& types, const model_ptr& type) {
  factoring factors(types);
  // The argument is evaluated before the body of finish runs, so the list is complete when it is
  // moved out.
  return factors.finish(factors.items(type));
}

factored_units recfactor_aux(const schema& types, const model_ptr& type) {
  factoring factors(types);
  return factors.finish(factors.descendants_or_self(type));
}

}  // namespace korvu::schemautil

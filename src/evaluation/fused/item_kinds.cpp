/*
 * Walks an expression recursively to bound what it can give, without evaluating it. One walk
 * gathers a set of bits for the kinds of items, which may_give tests; the other decides whether
 * all nodes stay in the context node's tree. Both look for a loop of a known shape before they go
 * by the kind of expression, and both answer cautiously for a form they do not know: every kind,
 * or no.
 */
#include "evaluation/fused/item_kinds.hpp"

#include <algorithm>

#include "evaluation/fused/filter_shape.hpp"
#include "foundations/overloaded.hpp"

namespace korvu::fused {
namespace {

using kind_set = std::uint8_t;

constexpr kind_set nothing = 0;
constexpr kind_set atomic_values =
    item_kinds::untyped | item_kinds::numbers | item_kinds::other_values;
constexpr kind_set anything = item_kinds::nodes | atomic_values;

kind_set kinds_of(atomic_type type) {
  if (type == AtomicUntyped) return item_kinds::untyped;
  return datatypes::is_numeric(type) ? item_kinds::numbers : item_kinds::other_values;
}

kind_set kinds_of(const datatype& type) {
  return match(
      type.kind, [](const Node&) { return item_kinds::nodes; },
      [](const AtomicTypeRef& kind) { return kinds_of(kind.type); },
      [](const auto&) { return anything; });
}

// Declared ahead, since this function and kinds_of_call call each other.
kind_set kinds_of(linker& state, const cexpr_ptr& expression);

kind_set kinds_of_call(linker& state, const cexpr_ptr& expression, const CCall& call) {
  if (const cexpr_ptr* atomized = operand_of(expression, namespaces::fn_uri, "data")) {
    // Atomising a node may give a value of any type, while atomic values pass unchanged: numbers
    // alone stay numbers, but nodes or numbers become untyped, numbers and other values.
    const kind_set given = kinds_of(state, *atomized);
    return given & item_kinds::nodes ? atomic_values : given;
  }
  // A defined function's result is its declared type only as long as the body still checks that.
  if (const CDefinedFunction* definition = state.facts().definition_of(call)) {
    const auto* check = definition->body->as<CLet>();
    const bool is_checked = check && check->type && is_variable(check->body, check->variable);
    return is_checked ? kinds_of(*check->type) : anything;
  }
  // Which variant a call will meet is not decided here, so the results of all with this name and
  // number of arguments are joined.
  kind_set all = nothing;
  for (const auto& variant : state.types().get_allfctn(call.name, call.arguments.size())) {
    all |= kinds_of(variant.types.result.declared);
  }
  return all;
}

kind_set kinds_of(linker& state, const cexpr_ptr& expression) {
  check_stack();
  // A filter only drops items, so its input tells the kinds. The match below has no case for CFor
  // and would answer `anything`.
  if (const auto filter = as_filter(state.facts(), expression))
    return kinds_of(state, filter->input);
  return match(
      expression->desc, [](const CEmpty&) { return nothing; },
      [](const CStep&) { return item_kinds::nodes; },
      [](const CSome&) { return item_kinds::other_values; },
      [](const CEvery&) { return item_kinds::other_values; },
      [](const CLiteral& literal) { return kinds_of(literal.value.type()); },
      [&](const CLet& let) { return kinds_of(state, let.body); },
      [&](const CCall& call) { return kinds_of_call(state, expression, call); },
      [&](const CTypeswitch& typeswitch) {
        // Any case may be the one chosen, so each adds its kinds; the operand matters only where a
        // body gives it back.
        kind_set all = nothing;
        for (const auto& clause : typeswitch.cases) all |= kinds_of(state, clause.body);
        return all;
      },
      [](const auto&) { return anything; });
}

bool selects_among_its_arguments(const rqname& name) {
  return name.is(namespaces::kvu_uri, "distinct-docorder") ||
         name.is(namespaces::op_uri, "union") || name.is(namespaces::op_uri, "intersect") ||
         name.is(namespaces::op_uri, "except");
}

}  // namespace

// Only a false answer is certain. With several bits in `kinds`, one that is possible is enough.
bool may_give(linker& state, const cexpr_ptr& expression, std::uint8_t kinds) {
  return (kinds_of(state, expression) & kinds) != 0;
}

bool stays_in_tree(survey& facts, const cexpr_ptr& expression) {
  check_stack();
  const auto stays = [&](const cexpr_ptr& part) { return stays_in_tree(facts, part); };
  // Inside the body, the context item is an item of the input, so the body may count on it only if
  // the input stays in the tree too.
  if (const auto loop = as_focus_loop(facts, expression)) {
    return stays(loop->input) && stays(loop->body);
  }
  return match(
      expression->desc, [](const CStep&) { return true; }, [](const CEmpty&) { return true; },
      [](const CVar& variable) { return variable.name == kvu_dot(); },
      [&](const CSequence& pair) { return stays(pair.first) && stays(pair.second); },
      [&](const CIf& choice) { return stays(choice.then_branch) && stays(choice.else_branch); },
      [&](const CLet& let) {
        // The value of another variable need not be judged, because reading any variable but
        // $kvu:dot already gives false.
        return (let.variable != kvu_dot() || stays(let.value)) && stays(let.body);
      },
      [&](const CCall& call) {
        return selects_among_its_arguments(call.name) &&
               std::all_of(call.arguments.begin(), call.arguments.end(), stays);
      },
      [](const auto&) { return false; });
}

}  // namespace korvu::fused

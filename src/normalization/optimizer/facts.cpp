/*
 * Works out from the bottom up what evaluating a core expression does and which nodes its value
 * may hold. own_facts derives a node's facts from those of its children, while variables and steps
 * take theirs from what is bound around them. Using a node that may have no place in document
 * order is charged through first_use, which turns the novelty of an operand into an effect of its
 * user. prolog_facts pools what functions and globals contribute; functions should be added first,
 * since a global settles only the reads already recorded.
 */
#include "normalization/optimizer/facts.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "foundations/overloaded.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/syntax/traversal.hpp"

namespace korvu::optim {
namespace {

using namespaces::fn_uri;
using namespaces::kvu_uri;

bool is_among(const rqname& name, std::string_view uri,
              std::initializer_list<std::string_view> locals) {
  return std::any_of(locals.begin(), locals.end(), [&](auto local) { return name.is(uri, local); });
}

bool loads_document(const rqname& function) {
  return function.is(fn_uri, "document") ||
         is_among(function, kvu_uri, {"document-sax", "document-validate"});
}

// These need no more of a node than that it is there, so calling them is not a first use.
bool looks_at_no_node(const rqname& function) {
  return is_among(function, fn_uri, {"boolean", "count", "empty", "exists"});
}

// A function without a binding for this arity answers false, the cautious side. Where there are
// several bindings, the first speaks for all.
bool returns_no_node(const typing_env& typing, const CCall& call) {
  const auto bindings = typing.get_allfctn(call.name, call.arguments.size());
  return !bindings.empty() && holds_only_atomic_values(bindings.front().types.result.declared.kind);
}

// Calls to other defined functions are not followed, because add_functions searches every defined
// body and pools the answers.
bool prints_or_reads_keys(const cexpr& node) {
  check_stack();
  const auto* call = node.as<CCall>();
  bool is_found = node.is<CKeyRef>() || (call && prints(call->name));
  for_each_child(node, [&](const cexpr_ptr& child, const child_scope&) {
    is_found = is_found || prints_or_reads_keys(*child);
  });
  return is_found;
}

// The value is made of items of the parts.
facts drawn_from(std::span<const facts> parts) {
  // Taking the maximum relies on the order of the enumerators: a settled and a shared part
  // together are shared. The effects are left at none for the caller to fill in.
  facts result;
  for (const facts& part : parts) {
    result.nodes = std::max(result.nodes, part.nodes);
    result.may_repeat = result.may_repeat || part.may_repeat;
  }
  return result;
}

// Of looking into the nodes of the operands.
effect first_use(std::span<const facts> operands) {
  // Nobody else can reach a fresh node, so its first use may vanish with the expression. A shared
  // node may be compared elsewhere later, so its first use must stay.
  switch (drawn_from(operands).nodes) {
    case novelty::settled: return effect::none;
    case novelty::fresh: return effect::ordered;
    default: return effect::lasting;
  }
}

facts constructed(std::span<const facts> content, effect least = effect::none) {
  // Fresh content is out of everyone's reach once it has been copied.
  const bool uses_shared = first_use(content) == effect::lasting;
  // The callers here pass at most ordered as the least effect, so lasting can simply replace it.
  return {uses_shared ? effect::lasting : least, novelty::fresh};
}

// The loop of a predicate gives each of its items at most once.
bool only_filters(const CFor& loop) {
  // Matches for $x in e return if (c) then $x else (). A let between the loop and the if, as
  // counting_from_the_end builds, does not match, and such a loop counts as one that may repeat.
  const auto* choice = loop.body->as<CIf>();
  const auto* kept = choice ? choice->then_branch->as<CVar>() : nullptr;
  return kept && kept->name == loop.variable && choice->else_branch->is<CEmpty>();
}

// The input's novelty gets here only through the loop variable in the body. The body's own
// may_repeat is not needed: a filter yields the single item of its variable, and every other body
// already counts as repeating.
facts of_for(const CFor& loop, const facts& input, const facts& body) {
  return {.nodes = body.nodes, .may_repeat = input.may_repeat || !only_filters(loop)};
}

facts of_defined_call(std::span<const facts> arguments, const prolog_facts& prolog) {
  const effect acts = std::max(first_use(arguments), prolog.call_effect());
  // A function may return nodes from its arguments or from variables it reads outside. If those
  // may be shared, the effect is lasting already, so with a lesser effect the nodes are at worst
  // fresh.
  const novelty nodes = acts == effect::lasting ? novelty::shared : novelty::fresh;
  return {.acts = acts, .nodes = nodes, .may_repeat = true, .calls_function = true};
}

facts of_builtin_call(const rqname& function, std::span<const facts> arguments) {
  if (looks_at_no_node(function)) return {};
  // Documents take their places in document order as they are first loaded, so a load must happen
  // where the query has it, even if nothing reads what it gives.
  if (prints(function) || loads_document(function)) return {effect::lasting};
  if (function.is(fn_uri, "copy")) return constructed(arguments, effect::ordered);
  // Any other built-in is taken both to look into its operands and to return items of them: a
  // fresh operand gives an ordered effect and a fresh result.
  facts result = drawn_from(arguments);
  result.acts = first_use(arguments);
  return result;
}

facts of_call(const CCall& call, std::span<const facts> arguments, const typing_env& typing,
              const prolog_facts& prolog) {
  facts result = prolog.defines(call) ? of_defined_call(arguments, prolog)
                                      : of_builtin_call(call.name, arguments);
  // A result declared as atomic cannot hold a node, whatever the operands held. The effect of
  // looking into them stays.
  if (result.nodes != novelty::settled && returns_no_node(typing, call)) {
    result.nodes = novelty::settled;
  }
  return result;
}

bool reads_names(const std::optional<datatype>& tested) {
  return tested && (std::holds_alternative<Node>(tested->kind) ||
                    std::holds_alternative<ElementKind>(tested->kind));
}

bool has_name_reading_test(const cexpr& node) {
  return match(
      node.desc,
      [](const CTypeswitch& choice) {
        return std::any_of(choice.cases.begin(), choice.cases.end(),
                           [](const auto& clause) { return reads_names(clause.test.type); });
      },
      [](const one_of<CLet, CFor, CSome, CEvery> auto& binder) { return reads_names(binder.type); },
      [](const auto&) { return false; });
}

}  // namespace

bool prints(const rqname& function) {
  return is_among(function, kvu_uri, {"print-string", "print-item"});
}

// Through a variable several places can reach the same node, so fresh becomes shared. Reading it
// does not evaluate the value again, hence no effect.
facts as_variable(const facts& value) {
  const novelty nodes = value.nodes == novelty::settled ? novelty::settled : novelty::shared;
  return {effect::none, nodes, value.may_repeat};
}

// A single item cannot repeat, so may_repeat is dropped.
facts as_loop_variable(const facts& input) { return {effect::none, as_variable(input).nodes}; }

facts facts_of_step(const CStep& step, const facts& context_item) {
  // On these axes the result may be the context item itself, so its novelty carries over.
  const bool includes_self = step.direction == axis::self ||
                             step.direction == axis::ancestor_or_self ||
                             step.direction == axis::descendant_or_self;
  return {first_use({&context_item, 1}), includes_self ? context_item.nodes : novelty::settled};
}

effect effect_of_type_test(const cexpr& node, const facts& tested) {
  const effect use = first_use({&tested, 1});
  return use != effect::none && has_name_reading_test(node) ? use : effect::none;
}

void prolog_facts::add_functions(std::span<const cfunction_def> functions) {
  for (const cfunction_def& function : functions) {
    const auto* defined = std::get_if<CDefinedFunction>(&function.body);
    if (!defined) continue;
    functions_.emplace(function.name, defined->parameters.size());
    variable_set reads = free_variables(*defined);
    // The insertion must come before the merge, which moves the names out of the local set.
    outside_reads_.insert(reads.begin(), reads.end());
    unsettled_reads_.merge(reads);
    prints_or_reads_keys_ = prints_or_reads_keys_ || prints_or_reads_keys(*defined->body);
  }
}

void prolog_facts::add_global(const uqname& name, const facts& value) {
  const auto [entry, is_new] = globals_.emplace(name, as_variable(value));
  // A name that is declared twice means either value, depending on when it is read.
  if (!is_new) entry->second = unknown_variable;
  // A function reads its caller's context item, even where there is a global one.
  if (entry->second.nodes == novelty::settled && name != kvu_dot()) {
    // Reading a settled global cannot bring an unplaced node into a function, so the name stops
    // counting against calls.
    unsettled_reads_.erase(name);
  } else if (is_read_by_functions(name)) {
    // A name that was struck off as settled comes back here if a second declaration makes it
    // unknown.
    unsettled_reads_.insert(name);
  }
}

// The pointer survives the adding of further globals, since unordered_map keeps its elements in
// place.
const facts* prolog_facts::find_global(const uqname& name) const {
  const auto found = globals_.find(name);
  return found == globals_.end() ? nullptr : &found->second;
}

effect prolog_facts::call_effect() const {
  // Without prints, keys or unsettled reads the effect is still ordered, not none, as a body may
  // construct nodes and use them.
  return prints_or_reads_keys_ || !unsettled_reads_.empty() ? effect::lasting : effect::ordered;
}

// The effects of the children are not included; with_effects in the pass adds them. For a let, a
// conditional or a typeswitch the first child is skipped, because its value is not the result and
// reaches it only through a variable.
facts own_facts(const cexpr& node, std::span<const facts> children, const typing_env& typing,
                const prolog_facts& prolog) {
  return match(
      node.desc, [&](const CCall& call) { return of_call(call, children, typing, prolog); },
      [&](const one_of<CLet, CIf, CTypeswitch> auto&) { return drawn_from(children.subspan(1)); },
      [&](const one_of<CTreat, CUnordered, CSequence, CTuple, CTupleField> auto&) {
        return drawn_from(children);
      },
      [&](const CSort&) { return drawn_from(children.first(1)); },
      [&](const CFor& loop) { return of_for(loop, children[0], children[1]); },
      [&](const CForTuple&) { return facts{.nodes = children[1].nodes, .may_repeat = true}; },
      [&](const CKeyRef&) {
        return facts{first_use(children), novelty::shared};
      },
      [&](const one_of<CElement, CAttribute, CDocument, CText, CTextLiteral, CComment, CPI> auto&) {
        return constructed(children);
      },
      // A computed name may bring a new namespace, and prefixes go to those that come first.
      [&](const one_of<CComputedElement, CComputedAttribute> auto&) {
        return constructed(children, effect::ordered);
      },
      [](const auto&) { return facts{}; });
}

}  // namespace korvu::optim

/*
 * Gathers facts about an expression and the defined functions it reaches. The constructor visits
 * the main expression, then the body of each function found on the way, noting loops, order,
 * effects and callers, and finally spreads effects and hidden names from callees to callers until
 * nothing changes. Dependences are worked out later, on request, and kept with the node; they
 * build on the finished function facts. Nodes are known by their address, so the expression and
 * the function bodies must outlive the survey.
 */
#include "evaluation/survey.hpp"

#include <algorithm>
#include <utility>

#include "foundations/stack_guard.hpp"
#include "foundations/syntax/substitution.hpp"
#include "foundations/syntax/traversal.hpp"
#include "normalization/optimizer/document_order.hpp"
#include "normalization/optimizer/facts.hpp"

namespace korvu {
namespace {

// Names other than the four context variables give no bits, and neither does null. The result
// therefore serves both for a variable that is read and as a mask for one that a scope binds.
std::uint8_t dependence_on(const uqname* variable) {
  if (!variable) return 0;
  if (*variable == kvu_dot()) return dependence::on_dot;
  if (*variable == kvu_position()) return dependence::on_position;
  if (*variable == kvu_last()) return dependence::on_last;
  return *variable == kvu_sequence() ? dependence::on_sequence : 0;
}

// What the node does itself, unless it calls a defined function.
std::uint8_t effects_of_builtin(const cexpr& node) {
  if (const auto* call = node.as<CCall>()) {
    if (optim::prints(call->name)) return dependence::prints;
    return call->name.is(namespaces::fn_uri, "copy") ? dependence::constructs : 0;
  }
  const bool constructs = node.is<CElement>() || node.is<CComputedElement>() ||
                          node.is<CAttribute>() || node.is<CComputedAttribute>() ||
                          node.is<CDocument>() || node.is<CText>() || node.is<CTextLiteral>() ||
                          node.is<CPI>() || node.is<CComment>();
  return constructs ? dependence::constructs : 0;
}

bool contains(const std::vector<uqname>& names, const uqname& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Different nodes may share a tag, which is why lookups compare the address as well.
std::uint32_t tag_of_node(const cexpr& node) {
  return hash_tag(reinterpret_cast<std::uintptr_t>(&node));
}

}  // namespace

survey::survey(const eenv& bindings, const cexpr_ptr& expression) : bindings_(bindings) {
  visit_body(*expression, nullptr);
  for (std::size_t next = 0; next < reached_.size();) {
    // Visiting a body may append to `reached_`, so the loop goes by index and asks for the size
    // each time. It ends because note_call adds a function only once, even a recursive one.
    const CDefinedFunction& function = *reached_[next++];
    visit_body(*function.body, &function);
    for (const uqname& name : free_variables(function.body)) {
      if (!bindings.is_global(name)) add_hidden(function, name);
    }
  }
  spread_to_callers();
}

const CDefinedFunction* survey::definition_of(const CCall& call) const {
  // get_if gives null for a null pointer as well as for another kind of function.
  return std::get_if<CDefinedFunction>(bindings_.find_function(call.name, call.arguments.size()));
}

std::size_t survey::occurrences(const uqname& name) const {
  const auto found = occurrences_.find(name);
  return found == occurrences_.end() ? 0 : found->second;
}

const survey::node_facts* survey::facts_of(const cexpr& node) const {
  return nodes_.find(tag_of_node(node), [&](const node_facts& slot) { return slot.node == &node; });
}

// The slot stays where it is until the next call.
survey::node_facts& survey::facts_for(const cexpr& node) {
  const std::uint32_t tag = tag_of_node(node);
  const auto [slot, is_new] =
      nodes_.find_or_take(tag, [&](const node_facts& each) { return each.node == &node; });
  // Members not named here take their defaults. In particular `is_sorted_later` starts as true, so
  // that visits can only clear it.
  if (is_new) *slot = {.node = &node, .tag = tag};
  return *slot;
}

std::size_t survey::repeats_around(const cexpr& expression) const {
  const node_facts* found = facts_of(expression);
  return found ? found->repeats : 0;
}

bool survey::is_sorted_later(const cexpr_ptr& expression) const {
  const node_facts* found = facts_of(*expression);
  // Slots are also made by dependences_of for nodes that no visit has met. Their untouched
  // defaults must not count as an answer.
  return found && found->is_visited && found->is_sorted_later &&
         (expression->is<CFor>() || expression->is<CLet>());
}

void survey::visit_body(const cexpr& body, const CDefinedFunction* owner) {
  struct place {
    const cexpr* node;
    bool ignores_order;
    std::uint32_t repeats;
  };
  // An explicit stack replaces recursion, so deep nesting does not use up the call stack. The
  // order of the main result matters, hence the false. Children come off in reverse, which changes
  // nothing, as the facts are combined by minimum, conjunction and counting.
  std::vector<place> waiting{{&body, false, 0}};
  while (!waiting.empty()) {
    const place next = waiting.back();
    const cexpr* node = next.node;
    waiting.pop_back();
    if (const uqname* variable = variable_read_by(*node)) ++occurrences_[*variable];
    if (const auto* call = node->as<CCall>()) note_call(*call, owner);
    // The entry of the owner exists by now, because note_call made it before the body was queued.
    // The main expression has no owner, and its effects are not collected.
    if (owner) functions_.at(owner).effects |= effects_of_builtin(*node);
    node_facts& facts = facts_for(*node);
    // A node that is shared must be sorted in each of its places.
    facts.is_sorted_later = facts.is_sorted_later && next.ignores_order;
    // The first visit assigns, since the zero of a fresh slot would win any minimum. A node placed
    // once under two loops and once under none ends with 0. Children are queued again for each
    // place, so their facts take all of them into account.
    facts.repeats = facts.is_visited ? std::min(facts.repeats, next.repeats) : next.repeats;
    facts.is_visited = true;
    bool is_first = true;
    for_each_child(*node, [&](const cexpr_ptr& child, const child_scope& scope) {
      waiting.push_back({child.get(),
                         optim::child_ignores_order(*node, is_first, next.ignores_order),
                         next.repeats + (scope.repeats ? 1 : 0)});
      is_first = false;
    });
  }
}

void survey::note_call(const CCall& call, const CDefinedFunction* caller) {
  if (const CDefinedFunction* callee = definition_of(call)) {
    const auto [facts, is_new] = functions_.try_emplace(callee);
    if (is_new) reached_.push_back(callee);
    // A function that calls another twice is listed twice, which costs a second pass in
    // spread_to_callers but adds nothing.
    if (caller) facts->second.callers.push_back(caller);
  }
}

// True only if the name is new. The spreading relies on this to see whether a caller has changed.
bool survey::add_hidden(const CDefinedFunction& function, const uqname& name) {
  std::vector<uqname>& hidden = functions_.at(&function).hidden;
  if (contains(function.parameters, name) || contains(hidden, name)) return false;
  hidden.push_back(name);
  return true;
}

// A caller asks for its callee's names even where it binds them around the call. That only passes
// a binding which nobody reads.
void survey::spread_to_callers() {
  // If f calls g and g reads the context item, g hides that name and f receives it in turn. A
  // caller is queued again only when it gained something. Names and effect bits are only ever
  // added, from a limited supply, so recursive functions come to rest too.
  std::vector<const CDefinedFunction*> changed = reached_;
  while (!changed.empty()) {
    const function_facts callee = functions_.at(changed.back());
    changed.pop_back();
    for (const CDefinedFunction* caller : callee.callers) {
      std::uint8_t& effects = functions_.at(caller).effects;
      bool grew = (callee.effects & ~effects) != 0;
      effects |= callee.effects;
      for (const uqname& name : callee.hidden) grew |= add_hidden(*caller, name);
      if (grew) changed.push_back(caller);
    }
  }
}

std::uint8_t survey::dependences_of(const cexpr& node) {
  check_stack();
  if (const node_facts* known = facts_of(node); known && known->knows_dependences) {
    return known->dependences;
  }
  std::uint8_t all = own_dependences(node);
  for_each_child(node, [&](const cexpr_ptr& child, const child_scope& scope) {
    // What the scope around a child binds is no dependence of the node: a body that reads the dot
    // bound by its own loop does not make the loop depend on the dot outside. The bits for
    // printing and constructing pass through, as no variable maps to them.
    all |= dependences_of(*child) & ~dependence_on(scope.variable) & ~dependence_on(scope.position);
  });
  // Taken only after the children are done, because their own use of facts_for may move the slots.
  node_facts& facts = facts_for(node);
  facts.dependences = all;
  facts.knows_dependences = true;
  return all;
}

std::uint8_t survey::own_dependences(const cexpr& node) const {
  const auto* call = node.as<CCall>();
  if (!call) return dependence_on(variable_read_by(node)) | effects_of_builtin(node);
  const CDefinedFunction* callee = definition_of(*call);
  if (!callee) return effects_of_builtin(node);
  // Throws if the constructor did not reach the function, so only calls within the surveyed code
  // may be asked about.
  const function_facts& facts = functions_.at(callee);
  std::uint8_t all = facts.effects;
  // A call reads its callee's hidden names from the surroundings, so they count as if they were
  // written at the call.
  for (const uqname& name : facts.hidden) all |= dependence_on(&name);
  return all;
}

}  // namespace korvu

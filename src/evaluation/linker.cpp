/*
 * Links the main expression first, then each defined function that the linking comes across, until
 * none waits. A call only enters its function in the program and queues it, so bodies are never
 * linked inside one another and one set of per-body fields, reset for each, is enough. Within a
 * body, `link` recurs through the fused and plain cases, while scopes hand out slots as a stack
 * and `frame_size_` keeps the greatest depth reached.
 */
#include "evaluation/linker.hpp"

#include <algorithm>

#include "evaluation/fused/fusion.hpp"
#include "evaluation/operations/plain.hpp"
#include "evaluation/taken_arguments.hpp"

namespace korvu {

linker::linker(linked_program& program, const typing_env& types, const eenv& bindings,
               const cexpr_ptr& expression, link_options options)
    : program_(program),
      types_(types),
      bindings_(bindings),
      options_(options),
      facts_(bindings, expression),
      invariants_(facts_, options.cache_invariants) {}

void linker::link_program(linked_program& program, const typing_env& types, const eenv& bindings,
                          const cexpr_ptr& expression, link_options options) {
  linker state(program, types, bindings, expression, options);
  state.link_body(program.main, {kvu_dot()}, expression);
  while (!state.waiting_.empty()) {
    // This refers to the definition, not to the queue's element, so it survives the `pop_back` and
    // whatever linking the body adds to the queue.
    const CDefinedFunction& definition = *state.waiting_.back();
    state.waiting_.pop_back();
    std::vector<uqname> parameters = definition.parameters;
    const std::vector<uqname>& hidden = state.facts_.hidden_parameters(definition);
    parameters.insert(parameters.end(), hidden.begin(), hidden.end());
    state.taking_reads_.clear();
    if (options.take_arguments) state.taking_reads_ = taking_reads(state.facts_, definition);
    state.link_body(program.functions.at(&definition), parameters, definition.body);
  }
}

// A repeated parameter still uses up a slot, which keeps positions in step with the caller's
// arguments: for a, a, b the slots are 0, 1 and 2, and a means slot 0.
void linker::link_body(linked_function& function, const std::vector<uqname>& parameters,
                       const cexpr_ptr& body) {
  slots_ = {};
  slots_in_use_ = 0;
  invariants_.start_body();
  // Of two parameters with one name, the first is seen.
  for (const uqname& parameter : parameters) slots_.try_emplace(parameter, 1, slots_in_use_++);
  frame_size_ = slots_in_use_;
  function.body = link(body);
  function.frame_size = frame_size_;
}

operand linker::link(const cexpr_ptr& expression) {
  check_stack();
  const invariants::entry entered = invariants_.enter(*expression, slots_in_use_);
  std::optional<operand> linked;
  if (options_.fuse) linked = fused::fuse(*this, expression);
  if (!linked) {
    linked = std::visit([&](const auto& kind) { return plain::link(*this, expression, kind); },
                        expression->desc);
  }
  return invariants_.leave(expression, entered, std::move(*linked));
}

std::vector<operand> linker::link_all(const cexpr_list& expressions) {
  std::vector<operand> linked;
  linked.reserve(expressions.size());
  for (const cexpr_ptr& expression : expressions) linked.push_back(link(expression));
  return linked;
}

// The reference into `slots_` stays valid as inner scopes add names, because an `unordered_map`
// does not move its elements. Scopes side by side reuse a number: after two parameters, each gets
// slot 2 and the frame needs 3.
linker::scope::scope(linker& owner, const uqname& variable)
    : owner_(owner), shadowed_(owner.slots_[variable]) {
  shadowed_.push_back(owner.slots_in_use_++);
  owner.frame_size_ = std::max(owner.frame_size_, owner.slots_in_use_);
}

// Scopes must end in the reverse of the order in which they began. The emptied vector stays in the
// map, so `find_slot` tests for it.
linker::scope::~scope() {
  shadowed_.pop_back();
  --owner_.slots_in_use_;
}

linker::binder linker::link_with(const uqname& variable, const cexpr_ptr& body) {
  const scope inside(*this, variable);
  return {inside.bound(), link(body)};
}

std::optional<slot> linker::find_slot(const uqname& variable) {
  const auto found = slots_.find(variable);
  if (found == slots_.end() || found->second.empty()) return std::nullopt;
  // Caching relies on this note: a slot used without it could leave an old value in a cell after
  // the variable changes.
  invariants_.note_read(found->second.back());
  return found->second.back();
}

// The entry may still be empty when it is returned, so callers keep the reference and read it only
// when they run. Queuing only new entries makes a recursive function link once.
const linked_function& linker::function(const CDefinedFunction& definition) {
  const auto [entry, is_new] = program_.functions.try_emplace(&definition);
  if (is_new) waiting_.push_back(&definition);
  return entry->second;
}

const builtin_callee& linker::builtin(const rqname& name, std::size_t arity) {
  const call_context context{program_.namespaces, program_.types};
  return program_.builtins.try_emplace({name, arity}, types_, context, name, arity).first->second;
}

}  // namespace korvu

// Operations that bind variables or choose between operands.
#include "evaluation/operations/plain.hpp"
#include "evaluation/type_test.hpp"

namespace korvu::plain {
namespace {

// Evaluates the value, points the variable's slot at it and runs the body in the same frame. View
// is not overridden: the body's view could be the bound value itself, held in a scratch that ends
// with the call, so the inherited view copies the result through append_to.
class let_binding final : public operation {
 public:
  let_binding(const variable_type& type, operand value, linker::binder inside)
      : type_(type), value_(std::move(value)), inside_(std::move(inside)) {}

  void append_to(frame variables, sequence& out) const override {
    sequence scratch;
    bind(variables, scratch).append_to(variables, out);
  }
  void build_into(frame variables, content_builder& into) const override {
    sequence scratch;
    bind(variables, scratch).append_to(variables, into);
  }
  bool holds(frame variables) const override {
    sequence scratch;
    return bind(variables, scratch).holds(variables);
  }

 private:
  // Returns the body for the caller to run while `scratch` still lives, since the slot may point
  // there. If the value exists already, the slot points to that sequence and `scratch` stays
  // empty.
  const operand& bind(frame variables, sequence& scratch) const {
    const sequence& value = value_.view(variables, scratch);
    type_.check(value);
    variables[inside_.variable] = &value;
    return inside_.body;
  }

  variable_type type_;
  operand value_;
  linker::binder inside_;
};

class conditional final : public operation {
 public:
  conditional(operand test, operand then_branch, operand else_branch)
      : test_(std::move(test)), then_(std::move(then_branch)), else_(std::move(else_branch)) {}

  void append_to(frame variables, sequence& out) const override {
    branch(variables).append_to(variables, out);
  }
  void build_into(frame variables, content_builder& into) const override {
    branch(variables).append_to(variables, into);
  }
  // Can hand on the branch's view, as this call holds nothing that the view could refer to. The
  // inherited count and holds come through here too.
  const sequence& view(frame variables, sequence& scratch) const override {
    return branch(variables).view(variables, scratch);
  }

 private:
  // The test goes through holds, not effective_boolean, so an empty test is an error and does not
  // choose the else branch.
  const operand& branch(frame variables) const { return test_.holds(variables) ? then_ : else_; }

  operand test_;
  operand then_;
  operand else_;
};

struct linked_case {
  std::optional<type_test> test;  // absent: the default case
  std::optional<slot> variable;
  operand body;
};

linked_case link_case(linker& state, const case_clause<cexpr_ptr>& clause) {
  linked_case linked;
  if (clause.test.type) linked.test.emplace(*clause.test.type);
  // Declared outside the `if` so that the variable's scope is still open when the body is linked.
  std::optional<linker::scope> inside;
  if (clause.variable) linked.variable = inside.emplace(state, *clause.variable).bound();
  linked.body = state.link(clause.body);
  return linked;
}

// The first match wins, so the order of the cases counts: a case without a test takes any value,
// and those after it are never tried. The result refers into `cases`, which must outlive its use.
const linked_case& eval_match(const std::vector<linked_case>& cases, const sequence& value) {
  for (const linked_case& tried : cases) {
    if (!tried.test || tried.test->of_type(value)) return tried;
  }
  throw error::query(error::Internal_Error, "No DEFAULT clause in TYPESWITCH expression");
}

// The first item for which the condition is `decisive` makes that the answer.
template <typename Quantifier>
operand link_quantifier(linker& state, const cexpr& node, const Quantifier& source, operand input,
                        bool decisive) {
  // For the items (1, 2, 3) and the condition $x = 2, `some` (decisive true) tests 1 and 2 and
  // returns true without reaching 3, while `every` (decisive false) returns false at 1. Items
  // after the deciding one are not checked against the type either.
  return make_condition([type = variable_type(source.type, node.loc), input = std::move(input),
                         inside = state.link_with(source.variable, source.condition),
                         decisive](frame variables) {
    const evaluated items(input, variables);
    loop_variable current(variables, inside.variable);
    for (const item& next : *items) {
      type.check(current.set(next));
      if (inside.body.holds(variables) == decisive) return decisive;
    }
    // Also the answer when there are no items: false for `some`, true for `every`.
    return !decisive;
  });
}

}  // namespace

operand link(linker& state, const cexpr_ptr& node, const CFor& loop) {
  // The input is linked before the loop variable's scope opens, so it cannot refer to that
  // variable.
  return link_over(state, node, loop, state.link(loop.input));
}

operand link_over(linker& state, const cexpr_ptr& node, const CFor& loop, operand input) {
  // Both scopes must stay open until the capture list below has linked the body.
  const linker::scope variable(state, loop.variable);
  std::optional<linker::scope> position;
  if (loop.position) position.emplace(state, *loop.position);
  return make_passing([type = variable_type(loop.type, node->loc), input = std::move(input),
                       item_slot = variable.bound(),
                       position_slot = position ? std::optional(position->bound()) : std::nullopt,
                       body = state.link(loop.body)](frame variables, auto& out) {
    const evaluated items(input, variables);
    // Each binds its slot once, and set then changes the sequence that the slot already points to.
    loop_variable current(variables, item_slot);
    loop_variable counter(variables, position_slot);
    std::int64_t count = 0;
    for (const item& next : *items) {
      type.check(current.set(next));
      // Positions start at 1, so three items get 1, 2 and 3. Without a position variable no
      // integer is made.
      if (position_slot) counter.set(item::of<AtomicInteger>(++count));
      body.append_to(variables, out);
    }
  });
}

operand link(linker& state, const cexpr_ptr& node, const CLet& let) {
  return make_operand<let_binding>(variable_type(let.type, node->loc), state.link(let.value),
                                   state.link_with(let.variable, let.body));
}

operand link(linker& state, const cexpr_ptr&, const CIf& choice) {
  return make_operand<conditional>(state.link(choice.condition), state.link(choice.then_branch),
                                   state.link(choice.else_branch));
}

operand link(linker& state, const cexpr_ptr&, const CTypeswitch& typeswitch) {
  std::vector<linked_case> cases;
  cases.reserve(typeswitch.cases.size());
  for (const auto& clause : typeswitch.cases) cases.push_back(link_case(state, clause));
  return make_passing([tested = state.link(typeswitch.operand), cases = std::move(cases)](
                          frame variables, auto& out) {
    const evaluated value(tested, variables);
    const linked_case& chosen = eval_match(cases, *value);
    // Binds the whole value, not one item after another. `value` holds it until the body is done.
    if (chosen.variable) variables[*chosen.variable] = &*value;
    chosen.body.append_to(variables, out);
  });
}

operand link(linker& state, const cexpr_ptr& node, const CSome& some) {
  return link_over(state, node, some, state.link(some.input));
}

operand link(linker& state, const cexpr_ptr& node, const CEvery& every) {
  return link_over(state, node, every, state.link(every.input));
}

operand link_over(linker& state, const cexpr_ptr& node, const CSome& some, operand input) {
  return link_quantifier(state, *node, some, std::move(input), true);
}

operand link_over(linker& state, const cexpr_ptr& node, const CEvery& every, operand input) {
  return link_quantifier(state, *node, every, std::move(input), false);
}

}  // namespace korvu::plain

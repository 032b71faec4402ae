// A chain of unions, such as `a | b | c`, however its calls nest, as one union of all its
// operands.
//
// Each binary call would build a set of every node so far, so that a chain of n operands cost n
// sets. Here the operands are evaluated from the first to the last, as the nested calls evaluate
// them, and at the moment when each call would run it only checks those of its two operands that
// are no union, and gives their constructed nodes their places in document order, in the order in
// which its set would have met them. A call's result is nodes, which its caller's check always
// passes. The operands then go through one set, which keeps each node where it first appears, as
// every nesting of the calls does.
#include <array>

#include "evaluation/fused/fusion.hpp"
#include "foundations/stack_guard.hpp"

namespace korvu::fused {
namespace {

std::optional<call_shape> as_union(const survey& facts, const cexpr_ptr& expression) {
  std::optional<call_shape> call = as_call(facts, expression);
  if (!call || call->arguments.size() != 2 || !call->source.name.is(namespaces::op_uri, "union") ||
      facts.definition_of(call->source)) {
    return std::nullopt;
  }
  return call;
}

// A step of the chain in the order in which it finishes: an operand that is no union, or a call,
// which follows its two operands.
struct union_step {
  std::optional<finfo> call;  // none for an operand
};

class chain {
 public:
  void add(linker& state, const cexpr_ptr& expression) {
    check_stack();
    const std::optional<call_shape> call = as_union(state.facts(), expression);
    if (!call) {
      operands_.push_back(state.link(expression));
      steps_.push_back({});
      return;
    }
    add(state, call->arguments[0]);
    add(state, call->arguments[1]);
    steps_.push_back({call->location});
  }

  operand linked(linker& state, const call_shape& root) && {
    return make_action([operands = std::move(operands_), steps = std::move(steps_),
                        &callee = state.builtin(root.source.name, 2),
                        location = root.location](frame variables, sequence& out) {
      std::vector<sequence> values(operands.size());
      // For each value that waits for its call: the operand that gave it, or none for a union.
      std::vector<std::optional<std::size_t>> waiting;
      std::size_t next = 0;
      for (const union_step& step : steps) {
        if (!step.call) {
          operands[next].append_to(variables, values[next]);
          waiting.push_back(next++);
          continue;
        }
        const std::array sides = {waiting.end()[-2], waiting.back()};
        waiting.pop_back();
        waiting.back() = std::nullopt;
        meet(callee, *step.call, sides, values);
      }
      std::array<sequence, 2> arguments;
      for (sequence& value : values) arguments[0].append(std::move(value));
      callee.apply(location, arguments, out);
    });
  }

 private:
  static void meet(const builtin_callee& callee, const finfo& location,
                   const std::array<std::optional<std::size_t>, 2>& sides,
                   std::vector<sequence>& values) {
    std::array<sequence, 2> checked;
    for (std::size_t i = 0; i < sides.size(); ++i) {
      if (sides[i]) checked[i] = std::move(values[*sides[i]]);
    }
    callee.match(location, checked);
    for (std::size_t i = 0; i < sides.size(); ++i) {
      if (!sides[i]) continue;
      for (const item& member : checked[i]) static_cast<void>(member.get_node().id());
      values[*sides[i]] = std::move(checked[i]);
    }
  }

  std::vector<operand> operands_;
  std::vector<union_step> steps_;
};

}  // namespace

std::optional<operand> fuse_union_chain(linker& state, const cexpr_ptr& expression) {
  const std::optional<call_shape> root = as_union(state.facts(), expression);
  if (!root || (!as_union(state.facts(), root->arguments[0]) &&
                !as_union(state.facts(), root->arguments[1]))) {
    return std::nullopt;
  }
  chain links;
  links.add(state, expression);
  return std::move(links).linked(state, *root);
}

}  // namespace korvu::fused

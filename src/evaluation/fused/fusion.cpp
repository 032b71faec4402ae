/*
 * Chooses a single operation for an expression by trying one matcher after another until one takes
 * it. The matchers link the parts they need and return an operation that later runs on a frame of
 * variables. Type checks, loops over a range and calls are handled here, and an expression that no
 * matcher takes is left to the caller.
 */
#include "evaluation/fused/fusion.hpp"

#include <array>

#include "evaluation/builtins/arguments.hpp"
#include "evaluation/fused/join.hpp"
#include "evaluation/operations/plain.hpp"
#include "evaluation/type_test.hpp"

namespace korvu::fused {
namespace {

// let $v as T := E return $v, which is how a function's result and an atomised value are checked.
std::optional<operand> fuse_type_check(linker& state, const cexpr_ptr& expression) {
  const auto* let = expression->as<CLet>();
  if (!let || !is_variable(let->body, let->variable)) return std::nullopt;
  const variable_type type(let->type, expression->loc);
  // With nothing to check, the let costs nothing at run time: its value takes its place.
  if (type.accepts_everything()) return state.link(let->value);
  return make_action([type, value = state.link(let->value)](frame variables, sequence& out) {
    // `out` may already hold items of other expressions, so only those from `start` on are
    // checked.
    const std::size_t start = out.size();
    value.append_to(variables, out);
    type.check(out, start);
  });
}

// for $v in A to B makes its numbers one at a time, as `op:to` would make them all at once.
std::optional<operand> fuse_range_loop(linker& state, const cexpr_ptr& expression) {
  const auto* loop = expression->as<CFor>();
  const std::optional<call_shape> call = loop ? as_call(state.facts(), loop->input) : std::nullopt;
  // A query may define a function of this name itself, and then the numbers are not ours to make.
  if (!call || call->arguments.size() != 2 || !call->source.name.is(namespaces::op_uri, "to") ||
      state.facts().definition_of(call->source)) {
    return std::nullopt;
  }
  std::vector<operand> bounds = state.link_all(call->arguments);
  // The bounds are linked before this scope opens, so they cannot see the loop's own variable; the
  // body is linked while it is open.
  const linker::scope variable(state, loop->variable);
  std::optional<linker::scope> position;
  if (loop->position) position.emplace(state, *loop->position);
  return make_passing([type = variable_type(loop->type, expression->loc),
                       bounds = std::move(bounds), &callee = state.builtin(call->source.name, 2),
                       location = call->location, item_slot = variable.bound(),
                       position_slot = position ? std::optional(position->bound()) : std::nullopt,
                       body = state.link(loop->body)](frame variables, auto& out) {
    std::array<sequence, 2> values;
    for (std::size_t i = 0; i < values.size(); ++i) bounds[i].append_to(variables, values[i]);
    // The signature must be matched first, since get_single reads each bound as one AtomicInt.
    callee.match(location, values);
    const std::int32_t first = bltin::get_single<AtomicInt>(values[0]);
    const std::int32_t last = bltin::get_single<AtomicInt>(values[1]);
    loop_variable current(variables, item_slot);
    loop_variable counter(variables, position_slot);
    const std::int64_t step = first <= last ? 1 : -1;
    std::int64_t count = 0;
    // The loop ends one step past `last`, in 64 bits: where `last` is 2147483647, the end is
    // 2147483648, which an int32 cannot hold.
    for (std::int64_t value = first; value != last + step; value += step) {
      type.check(current.set(item::of<AtomicInt>(static_cast<std::int32_t>(value))));
      if (position_slot) counter.set(item::of<AtomicInteger>(++count));
      body.append_to(variables, out);
    }
  });
}

std::optional<operand> fuse_call(linker& state, const cexpr_ptr& expression) {
  const std::optional<call_shape> call = as_call(state.facts(), expression);
  if (!call) return std::nullopt;
  std::vector<operand> arguments = state.link_all(call->arguments);
  // The shortcuts know the built-ins only, so a defined function goes straight to the plain call.
  // The arguments are moved only there, after both shortcuts have declined.
  if (!state.facts().definition_of(call->source)) {
    if (auto shortcut = fuse_operator(state, *call, arguments)) return shortcut;
    if (auto shortcut = fuse_builtin(state, *call, arguments)) return shortcut;
  }
  return plain::link_call(state, call->source, call->location, std::move(arguments));
}

}  // namespace

std::optional<operand> fuse(linker& state, const cexpr_ptr& expression) {
  // The first taker wins, so special shapes stand before general ones: fuse_call takes whatever
  // as_call recognises, and would hide fuse_index_of if it came earlier.
  for (const auto attempt : {fuse_path, fuse_filter, fuse_general_comparison, fuse_for_join,
                             fuse_some_join, fuse_every_join, fuse_range_loop, fuse_untyped_cast,
                             fuse_type_check, fuse_union_chain, fuse_index_of, fuse_call}) {
    if (std::optional<operand> shortcut = attempt(state, expression)) return shortcut;
  }
  return std::nullopt;
}

}  // namespace korvu::fused

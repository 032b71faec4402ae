#include "evaluation/fused/fusion.hpp"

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
  if (type.accepts_everything()) return state.link(let->value);
  return make_action([type, value = state.link(let->value)](frame variables, sequence& out) {
    const std::size_t start = out.size();
    value.append_to(variables, out);
    type.check(out, start);
  });
}

std::optional<operand> fuse_call(linker& state, const cexpr_ptr& expression) {
  const std::optional<call_shape> call = as_call(state.facts(), expression);
  if (!call) return std::nullopt;
  std::vector<operand> arguments = state.link_all(call->arguments);
  if (!state.facts().definition_of(call->source)) {
    if (auto shortcut = fuse_operator(state, *call, arguments)) return shortcut;
    if (auto shortcut = fuse_builtin(state, *call, arguments)) return shortcut;
  }
  return plain::link_call(state, call->source, call->location, std::move(arguments));
}

}  // namespace

std::optional<operand> fuse(linker& state, const cexpr_ptr& expression) {
  for (const auto attempt : {fuse_path, fuse_filter, fuse_general_comparison, fuse_for_join,
                             fuse_some_join, fuse_untyped_cast, fuse_type_check, fuse_call}) {
    if (std::optional<operand> shortcut = attempt(state, expression)) return shortcut;
  }
  return std::nullopt;
}

}  // namespace korvu::fused

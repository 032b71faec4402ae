// Calls of built-in and of defined functions.
#include "evaluation/operations/plain.hpp"
#include "foundations/local_array.hpp"

namespace korvu::plain {
namespace {

class argument_values {
 public:
  argument_values(const std::vector<operand>& arguments, frame variables)
      : values_(arguments.size()), size_(arguments.size()) {
    // Arguments are evaluated from first to last, so an error in one comes before any work on the
    // next.
    for (std::size_t i = 0; i < size_; ++i) arguments[i].append_to(variables, values_[i]);
  }

  std::span<sequence> all() { return {values_.data(), size_}; }

 private:
  local_array<sequence, 3> values_;
  std::size_t size_;
};

class defined_call final : public operation {
 public:
  // The callee's body and frame size may not be linked yet, so only the reference is taken here.
  defined_call(linker& state, const CCall& call, const CDefinedFunction& definition,
               const finfo& location, std::vector<operand> arguments)
      : callee_(state.function(definition)),
        signatures_(state.types(), state.namespaces(), call.name, arguments.size()),
        location_(location),
        arguments_(std::move(arguments)) {
    for (const uqname& name : state.facts().hidden_parameters(definition)) {
      // Looked up in the caller's scope while the call is linked, which also counts as a read by
      // the call. A cached call thus depends on its hidden parameters too.
      hidden_.push_back(state.find_slot(name));
    }
  }

  void append_to(frame variables, sequence& out) const override { run(variables, out); }
  void build_into(frame variables, content_builder& into) const override { run(variables, into); }

 private:
  // `out` is a sequence or the content of a constructor.
  template <typename Out>
  void run(frame variables, Out& out) const {
    // These must live until the body has run, since the new frame only points to them.
    argument_values values(arguments_, variables);
    signatures_.match_function_signature(location_, values.all());
    local_array<const sequence*, 8> inner(callee_.frame_size);
    // With two arguments, one hidden parameter and a frame size of 5, slots 0 and 1 point to the
    // arguments, 2 to the hidden parameter, and 3 and 4 are left to the body's own scopes.
    frame next = inner.data();
    for (const sequence& value : values.all()) *next++ = &value;
    // The order is that in which `link_program` appended the hidden names. The caller's pointer is
    // handed on, or null where the caller has no such variable.
    for (const std::optional<slot>& source : hidden_)
      *next++ = source ? variables[*source] : nullptr;
    // `next` has moved past the parameters, so the frame is passed from its start.
    callee_.body.append_to(inner.data(), out);
  }

  const linked_function& callee_;
  signature_set signatures_;
  finfo location_;
  std::vector<operand> arguments_;
  std::vector<std::optional<slot>> hidden_;  // where the caller has each hidden parameter
};

}  // namespace

operand link_call(linker& state, const CCall& call, const finfo& location,
                  std::vector<operand> arguments) {
  const CDefinedFunction* definition = nullptr;
  try {
    definition =
        std::get_if<CDefinedFunction>(&state.bindings().getefctn(call.name, arguments.size()));
  } catch (const error::query& missing) {
    // The error becomes the operand, and linking goes on.
    return failure(missing);
  }
  if (!definition) {
    const builtin_callee& callee = state.builtin(call.name, arguments.size());
    return make_action(
        [&callee, location, arguments = std::move(arguments)](frame variables, sequence& out) {
          argument_values values(arguments, variables);
          callee.apply(location, values.all(), out);
        });
  }
  // `run` fills the frame by position, so a wrong number of arguments would shift the hidden
  // parameters into the wrong slots.
  if (definition->parameters.size() != arguments.size()) {
    return failure(error::query(error::Wrong_Args, "Incompatible number of elements in funtion" +
                                                       namespaces::string_of_rqname(call.name)));
  }
  return make_operand<defined_call>(state, call, *definition, location, std::move(arguments));
}

operand link(linker& state, const cexpr_ptr& node, const CCall& call) {
  return link_call(state, call, node->loc, state.link_all(call.arguments));
}

}  // namespace korvu::plain

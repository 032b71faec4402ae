// Operations that bind nothing: constants, variables, sequences, steps, key references and errors.
#include "datamodel/axes.hpp"
#include "datamodel/node_values.hpp"
#include "evaluation/operations/plain.hpp"
#include "evaluation/xerror.hpp"

namespace korvu::plain {
namespace {

class constant_value final : public operation {
 public:
  explicit constant_value(sequence value) : value_(std::move(value)) {}

  void append_to(frame, sequence& out) const override { out.append(value_); }
  // Lends the stored value and leaves the scratch sequence alone, so viewing a constant copies
  // nothing. The reference is good for as long as this operation lives.
  const sequence& view(frame, sequence&) const override { return value_; }

 private:
  sequence value_;
};

// Reads a variable through its slot in the frame. A slot holds a pointer to the value, and a null
// pointer means that the variable is not bound at that moment, which is reported under the name
// kept here.
class local_variable : public operation {
 public:
  local_variable(slot own, uqname name) : slot_(own), name_(std::move(name)) {}

  void append_to(frame variables, sequence& out) const override { out.append(read(variables)); }
  const sequence& view(frame variables, sequence&) const override { return read(variables); }

 protected:
  const sequence& read(frame variables) const {
    if (!variables[slot_]) throw_variable_not_found(name_);
    return *variables[slot_];
  }

 private:
  slot slot_;
  uqname name_;
};

// The last read of a parameter in a call, which takes the argument from the call that owns it. The
// slot of a parameter points to one of the call's own argument values, which are not const.
class taking_parameter final : public local_variable {
 public:
  using local_variable::local_variable;

  // Only appending takes the value. The inherited view still lends it, so a reader that merely
  // looks leaves the argument whole. After the move nothing in the call may read the slot again.
  void append_to(frame variables, sequence& out) const override {
    out.append(std::move(const_cast<sequence&>(read(variables))));
  }
};

}  // namespace

operand constant(sequence value) { return make_operand<constant_value>(std::move(value)); }

operand failure(const error::query& raised) {
  // The error is captured by copy, because the one passed in may be a caught exception that is
  // gone by the time the operand is evaluated.
  return make_action([raised](frame, sequence&) { throw error::query(raised); });
}

// An empty value becomes a default atomic_value and not an error. A single item is reduced to its
// string, so keys are compared as text, whatever their type was.
atomic_value key_value_of(const sequence& value) {
  if (value.empty()) return {};
  if (value.size() > 1) {
    throw error::query(error::Internal_Error, "key definition: key value not an item");
  }
  return datamodel::string_of_item(value[0]);
}

operand link_variable(linker& state, const uqname& name) {
  // Slots are asked first, so a local binding hides a global of the same name. A global turns into
  // a constant here and needs no lookup during evaluation. An unknown name fails only if it is
  // evaluated.
  if (const std::optional<slot> own = state.find_slot(name)) {
    return make_operand<local_variable>(*own, name);
  }
  if (const sequence* global = state.bindings().find_variable(name)) return constant(*global);
  return make_action([name](frame, sequence&) { throw_variable_not_found(name); });
}

operand link(linker&, const cexpr_ptr&, const CEmpty&) { return constant({}); }

operand link(linker&, const cexpr_ptr&, const CLiteral& literal) {
  return constant(item(literal.value));
}

operand link(linker& state, const cexpr_ptr& node, const CVar& variable) {
  if (state.takes(*node)) {
    if (const std::optional<slot> own = state.find_slot(variable.name)) {
      return make_operand<taking_parameter>(*own, variable.name);
    }
  }
  return link_variable(state, variable.name);
}

// A list arrives nested to the right, as deep as it is long.
operand link(linker& state, const cexpr_ptr& node, const CSequence&) {
  std::vector<operand> parts;
  // The loop follows the second halves, so that a long list costs no recursion: (a, (b, (c, d)))
  // collects a, b and c, and d is added after the loop as the first expression that is no pair.
  const cexpr_ptr* rest = &node;
  while (const auto* pair = (*rest)->as<CSequence>()) {
    parts.push_back(state.link(pair->first));
    rest = &pair->second;
  }
  parts.push_back(state.link(*rest));
  return make_passing([parts = std::move(parts)](frame variables, auto& out) {
    for (const operand& part : parts) part.append_to(variables, out);
  });
}

operand link(linker& state, const cexpr_ptr&, const CUnordered& unordered) {
  return state.link(unordered.operand);
}

operand link(linker& state, const cexpr_ptr&, const CStep& step) {
  return make_action(
      [context = link_variable(state, kvu_dot()), direction = step.direction,
       filter = node_filter(step.direction, step.test)](frame variables, sequence& out) {
        // `start` refers into this value, which therefore has to outlive the step. An item that is
        // not a node contributes nothing and raises no error.
        const evaluated items(context, variables);
        const item& start = items->single();
        if (start.is_node()) datamodel::append_step(direction, start.get_node(), filter, out);
      });
}

operand link(linker& state, const cexpr_ptr&, const CKeyRef& reference) {
  // The index is looked up once, while linking. Only the value to search for is evaluated anew.
  return make_action([index = state.bindings().key(reference.key),
                      value = state.link(reference.value)](frame variables, sequence& out) {
    out.push_back(index->get(key_value_of(*evaluated(value, variables)).text()));
  });
}

operand link(linker& state, const cexpr_ptr&, const CError& raised) {
  return make_action([payload = state.link(raised.operand)](frame variables, sequence&) {
    const evaluated items(payload, variables);
    if (items->empty()) xerror::raise_empty_error();
    xerror::raise_item_error(*items);
  });
}

}  // namespace korvu::plain

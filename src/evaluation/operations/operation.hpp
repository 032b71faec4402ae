// The linked form of a core expression: a tree of small immutable objects that run themselves.
//
// A variable is a slot in the frame of the running function. The slot points to a sequence that the
// binding operation holds, so binding copies nothing and a frame needs no cleaning up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "datamodel/sequence.hpp"
#include "foundations/ref.hpp"
#include "foundations/stack_guard.hpp"

namespace korvu {

class content_builder;

using slot = std::uint32_t;
// Indexed by slot. Null stands for a name that the function's caller has not bound.
using frame = const sequence**;

// Only append_to is required. The other entries give what follows from its result, and are there
// to be overridden by operations that know a shorter way. All entries fail alike.
class operation : public ref_counted {
 public:
  // No slot points to `out`.
  virtual void append_to(frame variables, sequence& out) const = 0;
  // Adds the value to the content of a constructor. Constructors among it build their nodes there.
  virtual void build_into(frame variables, content_builder& into) const;

  // The value, without a copy if it exists already. It is valid while the empty sequence `scratch`,
  // in which it may be built, and the variables in scope stay as they are.
  virtual const sequence& view(frame variables, sequence& scratch) const;
  // As view, with each node replaced by its typed value.
  virtual const sequence& atomized(frame variables, sequence& scratch) const;
  // The number of items, or any number from `enough` up if there are that many.
  virtual std::size_t count(frame variables, std::size_t enough) const;
  // The value of a condition, whose first item must be a boolean.
  virtual bool holds(frame variables) const;
  virtual bool effective_boolean(frame variables) const;
};

// The items if none is a node, and otherwise their typed values in `scratch`, which may hold them.
const sequence& atomize(const sequence& items, sequence& scratch);

// An operation whose value is always one boolean.
class condition : public operation {
 public:
  bool holds(frame variables) const override = 0;
  void append_to(frame variables, sequence& out) const final;
  bool effective_boolean(frame variables) const final { return holds(variables); }
};

// An operation, as held by the one above it. Every descent goes through here and checks the stack.
class operand {
 public:
  operand() = default;
  explicit operand(ref<const operation> linked) : linked_(std::move(linked)) {}

  bool is_condition() const { return dynamic_cast<const condition*>(linked_.get()) != nullptr; }

  void append_to(frame variables, sequence& out) const { enter().append_to(variables, out); }
  void append_to(frame variables, content_builder& into) const {
    enter().build_into(variables, into);
  }
  const sequence& view(frame variables, sequence& scratch) const {
    return enter().view(variables, scratch);
  }
  const sequence& atomized(frame variables, sequence& scratch) const {
    return enter().atomized(variables, scratch);
  }
  std::size_t count(frame variables, std::size_t enough) const {
    return enter().count(variables, enough);
  }
  bool holds(frame variables) const { return enter().holds(variables); }
  bool effective_boolean(frame variables) const { return enter().effective_boolean(variables); }

 private:
  const operation& enter() const {
    check_stack();
    return *linked_;
  }

  ref<const operation> linked_;
};

template <typename Operation, typename... Arguments>
operand make_operand(Arguments&&... arguments) {
  return operand(make_ref<Operation>(std::forward<Arguments>(arguments)...));
}

// The operation whose append_to is `append`.
template <typename Append>
operand make_action(Append append) {
  struct action final : operation {
    explicit action(Append&& function) : run(std::move(function)) {}
    void append_to(frame variables, sequence& out) const override { run(variables, out); }
    Append run;
  };
  return make_operand<action>(std::move(append));
}

// The operation that only hands on what its operands give, whose `pass` takes the frame and either
// a sequence or the content of a constructor.
template <typename Pass>
operand make_passing(Pass pass) {
  struct passing final : operation {
    explicit passing(Pass&& function) : run(std::move(function)) {}
    void append_to(frame variables, sequence& out) const override { run(variables, out); }
    void build_into(frame variables, content_builder& into) const override { run(variables, into); }
    Pass run;
  };
  return make_operand<passing>(std::move(pass));
}

// The condition whose holds is `test`.
template <typename Test>
operand make_condition(Test test) {
  struct check final : condition {
    explicit check(Test&& function) : run(std::move(function)) {}
    bool holds(frame variables) const override { return run(variables); }
    Test run;
  };
  return make_operand<check>(std::move(test));
}

// The operation whose view is `show`.
template <typename Show>
operand make_view(Show show) {
  struct window final : operation {
    explicit window(Show&& function) : run(std::move(function)) {}
    const sequence& view(frame variables, sequence& scratch) const override {
      return run(variables, scratch);
    }
    void append_to(frame variables, sequence& out) const override {
      sequence scratch;
      out.append(run(variables, scratch));
    }
    Show run;
  };
  return make_operand<window>(std::move(show));
}

// The value of an operand, for as long as this object lives.
class evaluated {
 public:
  evaluated(const operand& source, frame variables) : value_(source.view(variables, scratch_)) {}
  evaluated(const evaluated&) = delete;

  const sequence& operator*() const { return value_; }
  const sequence* operator->() const { return &value_; }

 private:
  sequence scratch_;
  const sequence& value_;
};

// A variable that takes one item after another.
class loop_variable {
 public:
  // Without a slot, nothing reads the variable.
  loop_variable(frame variables, std::optional<slot> own);
  loop_variable(const loop_variable&) = delete;

  const sequence& set(item next) {
    value_.clear();
    value_.push_back(std::move(next));
    return value_;
  }

 private:
  sequence value_;
};

}  // namespace korvu

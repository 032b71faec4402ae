// Turns a core expression, and the functions that it can reach, into operations.
//
// A name means the innermost binding around it, or else a global, whose value is linked in as a
// constant. In a function, any other name is a hidden parameter, which each call fills from its own
// scope. The expression itself is linked as a function whose one parameter is the context item.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "evaluation/builtin_callee.hpp"
#include "evaluation/invariants.hpp"
#include "evaluation/operations/operation.hpp"
#include "evaluation/survey.hpp"
#include "evaluation/xaeval.hpp"

namespace korvu {

// Its frame starts with the parameters, then the hidden parameters.
struct linked_function {
  operand body;
  std::size_t frame_size = 0;
};

// Owns what operations share and only point to. It must not move.
struct linked_program {
  nsenv namespaces;
  schema types;
  linked_function main = {};
  std::unordered_map<const CDefinedFunction*, linked_function> functions = {};
  std::map<std::pair<rqname, std::size_t>, builtin_callee> builtins = {};
};

class linker {
 public:
  // Fills the program's functions, main included.
  static void link_program(linked_program& program, const typing_env& types, const eenv& bindings,
                           const cexpr_ptr& expression, link_options options);

  operand link(const cexpr_ptr& expression);
  std::vector<operand> link_all(const cexpr_list& expressions);

  // Gives a variable a slot, for what is linked during this object's life.
  class scope {
   public:
    scope(linker& owner, const uqname& variable);
    scope(const scope&) = delete;
    ~scope();

    slot bound() const { return shadowed_.back(); }

   private:
    linker& owner_;
    std::vector<slot>& shadowed_;
  };

  // An operand and the slot of the one variable that is bound around it.
  struct binder {
    slot variable;
    operand body;
  };
  binder link_with(const uqname& variable, const cexpr_ptr& body);

  // Nothing for a global, and for a name that is not bound. Counts as a read of the variable.
  std::optional<slot> find_slot(const uqname& variable);
  // Whether this read of a parameter may take the argument's value (see taken_arguments.hpp).
  bool takes(const cexpr& read) const { return taking_reads_.contains(&read); }

  // The body is linked later, so that recursion needs no special care.
  const linked_function& function(const CDefinedFunction& definition);
  const builtin_callee& builtin(const rqname& name, std::size_t arity);

  const link_options& options() const { return options_; }
  const typing_env& types() const { return types_; }
  const eenv& bindings() const { return bindings_; }
  const nsenv& namespaces() const { return program_.namespaces; }
  survey& facts() { return facts_; }
  invariants& loops() { return invariants_; }

 private:
  linker(linked_program& program, const typing_env& types, const eenv& bindings,
         const cexpr_ptr& expression, link_options options);

  void link_body(linked_function& function, const std::vector<uqname>& parameters,
                 const cexpr_ptr& body);

  linked_program& program_;
  const typing_env& types_;
  const eenv& bindings_;
  link_options options_;
  survey facts_;
  invariants invariants_;
  std::vector<const CDefinedFunction*> waiting_;

  // Of the body that is being linked.
  std::unordered_map<uqname, std::vector<slot>> slots_;  // the innermost binding last
  std::unordered_set<const cexpr*> taking_reads_;
  slot slots_in_use_ = 0;
  slot frame_size_ = 0;
};

}  // namespace korvu

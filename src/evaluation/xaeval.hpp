// Evaluation of core expressions, prologs and statements.
//
// The core tree is too verbose to interpret. An expression is linked into a tree of operations,
// in which variables are slots and calls are resolved, and that tree is run.
#pragma once

#include <memory>
#include <vector>

#include "evaluation/eenv.hpp"
#include "foundations/names/nsenv.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu {

// The fast paths, each of which can be turned off. Each gives the results and the errors of the
// plain operations that it replaces, which the agreement tests check by turning all of them off.
struct link_options {
  // Common shapes become single operations: paths, predicates, joins, comparisons.
  bool fuse = true;
  // What a loop evaluates but does not depend on its variables is kept in a cell of its level.
  bool cache_invariants = true;
  // A constructor whose content makes elements in a loop builds that content as one tree.
  bool build_in_place = true;
  // A call takes over an argument that nothing reads after it, instead of sharing it.
  bool take_arguments = true;
  // A sequence or a text grows in place at either end of a block that others share too. Off, it
  // grows in place only in a block of its own, and otherwise copies.
  bool share_blocks = true;
  // The memos of typing, of the data model and of the projecting loader answer from what they
  // worked out before, and subtyping takes its shortcuts (foundations/memos.hpp). Off, each works
  // its answer out again in full.
  bool remember = true;

  // Every fast path off: the plain engine that the others are compared with. Each is named, and
  // the assertion below refuses a switch that this list leaves out.
  static constexpr link_options plain() {
    return {.fuse = false,
            .cache_invariants = false,
            .build_in_place = false,
            .take_arguments = false,
            .share_blocks = false,
            .remember = false};
  }
};

// A switch added above stops this binding from compiling until it is named here too, and the
// assertion then holds only if plain() turns it off.
constexpr bool is_all_off(link_options links) {
  const auto [fuse, invariants, in_place, arguments, blocks, memos] = links;
  return !(fuse || invariants || in_place || arguments || blocks || memos);
}
static_assert(is_all_off(link_options::plain()));

// An expression, with the functions that it can reach, ready to be run any number of times. It
// keeps what it needs of the environments, whose variables it sees as they were when it was linked.
// Copies are cheap.
class linked_expression {
 public:
  // An error in the expression surfaces only when the faulty part is run.
  linked_expression(const typing_env& types, const eenv& bindings, const nsenv& namespaces,
                    const cexpr_ptr& expression, link_options options = {});

  // With the environment's $kvu:dot, if it has one.
  sequence run() const;
  // With $kvu:dot bound to the given items.
  sequence run(const sequence& context_items) const;

 private:
  struct program;

  std::shared_ptr<const program> program_;
};

namespace xaeval {

// Links the expression and runs it once.
sequence eval_cexpr(const typing_env& types, const eenv& bindings, const nsenv& namespaces,
                    const cexpr_ptr& expression, link_options options = {});

// The environment with the module's global variables bound, in order, and then its keys.
[[nodiscard]] eenv eval_toplevel(const typing_env& types, eenv bindings, const nsenv& namespaces,
                                 const core_module& module, link_options options = {});

// Of the updates, only deletion is supported.
void eval_cupdate(const typing_env& types, const eenv& bindings, const nsenv& namespaces,
                  const cupdate& statement, link_options options = {});

// The value of an expression; for an update, the empty sequence.
sequence eval_cstatement(const typing_env& types, const eenv& bindings, const nsenv& namespaces,
                         const cstatement& statement, link_options options = {});

// Binds the prolog, and gives the value of each statement.
std::vector<sequence> eval_query(const typing_env& types, const eenv& bindings,
                                 const nsenv& namespaces, const core_module& module,
                                 link_options options = {});

}  // namespace xaeval
}  // namespace korvu

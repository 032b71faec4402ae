// What the optimiser knows about an expression without its static type.
//
// Evaluation is not quite pure. Besides printing, it gives a tree its place in document order when
// the tree is loaded or, for a constructed one, first used. Moving or dropping such a first use can
// change how nodes compare ever after, so it counts as an effect. Every fact errs on the safe side.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

#include "foundations/syntax/substitution.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu::optim {

// Both enumerations run from the harmless to the most constraining.
enum class effect : std::uint8_t {
  none,
  ordered,  // may be dropped with its expression, but must not pass another effect
  lasting,  // must take place: output, a load, or the first use of a node that others can reach
};

// Whether a value may hold a constructed node that has no place in document order yet.
enum class novelty : std::uint8_t {
  settled,  // it does not
  fresh,    // only nodes that the expression constructs itself
  shared,   // also nodes that a variable or a key holds
};

struct facts {
  effect acts = effect::none;
  novelty nodes = novelty::settled;
  bool may_repeat = false;      // a loop may have produced one node many times
  bool calls_function = false;  // one that the query defines, which sees its caller's variables
};

// The facts of a variable that is bound to the whole of a value, or to each of its items.
facts as_variable(const facts& value);
facts as_loop_variable(const facts& input);
// Of a variable about which nothing is known.
inline constexpr facts unknown_variable{.nodes = novelty::shared, .may_repeat = true};

// Whether the function is a built-in that writes to the standard output.
bool prints(const rqname& function);

facts facts_of_step(const CStep& step, const facts& context_item);

// Of the test that a typeswitch or a declared type makes on the node's first child. A test for
// nodes or elements reads their names, which is a use.
effect effect_of_type_test(const cexpr& node, const facts& tested);

// What the declarations of a query mean for the expressions that use them. The defined functions
// are judged together, which needs no call graph and is rarely less precise.
class prolog_facts {
 public:
  void add_functions(std::span<const cfunction_def> functions);
  void add_global(const uqname& name, const facts& value);

  // Null for a name that is no global.
  const facts* find_global(const uqname& name) const;
  bool defines(const CCall& call) const {
    return functions_.contains({call.name, call.arguments.size()});
  }
  // Whether some function looks the name up among the variables of its caller.
  bool is_read_by_functions(const uqname& name) const { return outside_reads_.contains(name); }
  // Apart from what a call does to its arguments.
  effect call_effect() const;

 private:
  std::set<std::pair<rqname, std::size_t>> functions_;  // by name and arity
  std::unordered_map<uqname, facts> globals_;
  variable_set outside_reads_;
  variable_set unsettled_reads_;  // those of them that are not known to be settled globals
  bool prints_or_reads_keys_ = false;
};

// What the node itself adds to the facts of its children, which are in the order of evaluation.
// Its type test is not included. Variables and steps have their facts from the scope instead.
facts own_facts(const cexpr& node, std::span<const facts> children, const typing_env& typing,
                const prolog_facts& prolog);

}  // namespace korvu::optim

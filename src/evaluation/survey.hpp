// What the linker must know about an expression as a whole before it links any part of it: which
// functions it can reach, and what each of them reads of its caller's variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "evaluation/eenv.hpp"
#include "foundations/open_table.hpp"

namespace korvu {

// What an expression takes from its surroundings or does to them, as bits.
namespace dependence {
inline constexpr std::uint8_t on_dot = 1;
inline constexpr std::uint8_t on_position = 2;
inline constexpr std::uint8_t on_last = 4;
inline constexpr std::uint8_t on_sequence = 8;
inline constexpr std::uint8_t prints = 16;
inline constexpr std::uint8_t constructs = 32;  // nodes whose identity is new at each evaluation
}  // namespace dependence

class survey {
 public:
  survey(const eenv& bindings, const cexpr_ptr& expression);

  // Null for a built-in function.
  const CDefinedFunction* definition_of(const CCall& call) const;

  // The names that a call must pass besides the arguments: those that the function, or one that it
  // calls, may read without binding them, and that are no globals.
  const std::vector<uqname>& hidden_parameters(const CDefinedFunction& function) const {
    return functions_.at(&function).hidden;
  }

  // How often the name is written as a variable, in the expression and all the functions together.
  std::size_t occurrences(const uqname& name) const;

  // Whether the value of this for or let expression only flows into a sort into document order,
  // which also removes duplicates.
  bool is_sorted_later(const cexpr_ptr& expression) const;

  // How many loops of its function body, or of the main expression, evaluate the expression.
  std::size_t repeats_around(const cexpr& expression) const;

  // Whether the expression may have one of the dependences, through calls too.
  bool depends(const cexpr_ptr& expression, std::uint8_t dependences) {
    return (dependences_of(*expression) & dependences) != 0;
  }

 private:
  struct function_facts {
    std::vector<uqname> hidden;
    std::uint8_t effects = 0;  // prints and constructs
    std::vector<const CDefinedFunction*> callers;
  };

  // What is known of one node, in a table of plain slots: a long expression has a slot for each
  // of its nodes, and the linker asks about most of them.
  struct node_facts {
    const cexpr* node = nullptr;  // null in a free slot
    std::uint32_t tag = 0;
    std::uint32_t repeats = 0;  // the fewest loops around any of its places
    std::uint8_t dependences = 0;
    bool is_visited = false;  // in the expression or a function that it reaches
    bool knows_dependences = false;
    bool is_sorted_later = true;  // in each of its places; for a for or let expression
  };
  struct node_layout {
    static bool is_free(const node_facts& slot) { return slot.node == nullptr; }
    static std::uint32_t tag_of(const node_facts& slot) { return slot.tag; }
    static constexpr std::size_t load = 2;
  };

  const node_facts* facts_of(const cexpr& node) const;
  node_facts& facts_for(const cexpr& node);

  void visit_body(const cexpr& body, const CDefinedFunction* owner);
  void note_call(const CCall& call, const CDefinedFunction* caller);
  bool add_hidden(const CDefinedFunction& function, const uqname& name);
  void spread_to_callers();
  std::uint8_t dependences_of(const cexpr& node);
  std::uint8_t own_dependences(const cexpr& node) const;

  const eenv& bindings_;
  std::vector<const CDefinedFunction*> reached_;
  std::unordered_map<const CDefinedFunction*, function_facts> functions_;
  std::unordered_map<uqname, std::size_t> occurrences_;
  open_table<node_facts, node_layout> nodes_;
};

}  // namespace korvu

// Whether the values of an expression are sure to fit its static type.
//
// The typing rules compute types only. Some of them are optimistic, so that more queries pass: they
// take a parent to exist, an element to have a value, a document to hold no comment. This layer
// says, for each kind of core expression, when a type can be relied on; the optimiser acts on no
// other. It decides from what the rule saw (the static types of the operands, in the order that the
// rule typed them) and from the type that the rule gave, before it was simplified. The rules also
// ask it how sure the types are that they bind variables to.
//
// Invariant: a type is certain only if the types that it was made from are, or a test on the types
// shows that the uncertain ones cannot matter.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "types/typing/typing_env.hpp"

namespace korvu::typing {

// What a typeswitch saw of one of its clauses.
struct clause_trace {
  bool is_taken;
  bool is_certainly_skipped;  // when it is not taken: sure never to be
  static_type body;
};

// What a rule saw while typing one node.
struct typing_trace {
  std::vector<const cexpr*> operands;
  std::vector<static_type> types;            // of each operand, in the same order
  std::vector<clause_trace> clauses;         // of a typeswitch, when it reached them
  const function_binding* chosen = nullptr;  // of a call: the signature that gave its type

  // Gives the type as it is kept.
  const static_type& add(const cexpr_ptr& operand, static_type type);
  // Of the first time that the rule typed `operand`.
  const static_type& of(const cexpr_ptr& operand) const;
};

// `type`, which the rule for `node` gave, with its certainty.
static_type certainty_of(const typing_env& env, const cexpr& node, const model_ptr& type,
                         const typing_trace& trace);

// How sure the types are that variables are bound to.
namespace bound {

// A value checked against a declaration, if there is one, of type `declared_type`.
static_type declared(const schema& types, const std::optional<datatype>& declaration,
                     const model_ptr& declared_type, const static_type& value);
// A value that evaluation checks against `declaration`, which maps to `type`.
static_type checked(const schema& types, const datatype& declaration, const model_ptr& type);
// A part of `value`, such as one of its items, of type `type`.
static_type part_of(const model_ptr& type, const static_type& value);
// A type that nothing vouches for: the item of a loop that never turns, a global that is declared
// twice and read from a function.
static_type doubtful(const model_ptr& type);
// The position of an item in a loop, which is counted.
static_type position();
// The part `part` of a typeswitch's operand that a case of type `tested` may take.
static_type case_part(const schema& types, const model_ptr& part, const model_ptr& tested,
                      const static_type& operand);

}  // namespace bound

// Whether a typeswitch's case that no part of the operand's type matches is sure never to be taken.
bool case_is_certainly_skipped(const static_type& operand);
// The same for a default, whose `input` the cases before it cover.
bool default_is_certainly_skipped(const schema& types, std::span<const datatype> cases,
                                  const model_ptr& input, const static_type& operand);

// The result of a call generated for a typeswitch's default, which no signature accepts there:
// the declared result of the first candidate.
static_type unmatched_call(std::span<const function_binding> candidates);

// How a built-in function that a rule gives a sharper type than its signature is sure of it.
enum class builtin_certainty {
  of_values,      // fn:data: a node may bear a value that its type does not show
  of_argument,    // the argument's type, and its certainty, pass through
  of_items,       // the argument's items, reordered or fewer
  of_arithmetic,  // the operands', unless one is ()
  of_sign,        // unary plus and minus
  of_average,     // the average of nothing is nothing
};

}  // namespace korvu::typing

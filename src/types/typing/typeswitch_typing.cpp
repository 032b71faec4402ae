/*
 * Types a typeswitch by walking its clauses in order and joining the types of those that can be
 * taken. The operand is typed first and factored once; each case is then compared with that same
 * input, and the default with the cases gathered before it. Clauses judged unreachable are still
 * typed, so that their expressions get annotations, but they add nothing to the result. What was
 * seen of operand and clauses goes into the trace that the caller owns.
 */
#include "types/typing/typeswitch_typing.hpp"

#include <algorithm>

#include "types/algebra/schemautil.hpp"
#include "types/algebra/simplification.hpp"
#include "types/schema/sequence_types.hpp"
#include "types/typing/call_typing.hpp"
#include "types/typing/certainty.hpp"
#include "types/typing/commontype.hpp"
#include "types/typing/typing.hpp"

namespace korvu::typing {
namespace {

// Normalisation makes typeswitches of its own, for operators and predicates. Those of the query
// are told by their origin, which may have been replaced by the parentheses around it.
bool is_written_in_query(const cexpr& node) {
  const expr* source = node.origin.get();
  while (source && source->is<Parenthesized>() && source->as<Parenthesized>()->items.size() == 1) {
    source = source->as<Parenthesized>()->items.front().get();
  }
  // Having a typeswitch as origin is not enough: the location of the first case's test must agree
  // too, which ties this very node to the one in the query. A node without an origin counts as
  // generated.
  const auto* written = source ? source->as<Typeswitch>() : nullptr;
  return written &&
         written->cases.front().test.loc == node.as<CTypeswitch>()->cases.front().test.loc;
}

// A node comparison calls its operator once it has seen that neither operand is empty. The default
// case does not narrow their types, so that call may not match; it still gives what it declares.
static_type infer_generated_case(const typing_env& env, const cexpr_ptr& body) {
  const auto* call = body->as<CCall>();
  if (!call) return infer(env, body);
  // Typed leniently first, so that a static type error shows up as none instead of ending the
  // walk. Only then is the call looked up by name and number of arguments; with no candidate,
  // infer is run again to let the error out.
  static_type type = infer_unreachable(env, body);
  if (!type.type->is<NoneModel>()) return type;
  const auto candidates = env.get_allfctn(call->name, call->arguments.size());
  if (candidates.empty()) return infer(env, body);
  return unmatched_call(candidates);
}

// Types the clauses in order, and notes in the trace what it saw of each.
class case_walk {
 public:
  case_walk(const typing_env& env, const cexpr& node, const static_type& operand,
            typing_trace& trace)
      : env_(env),
        types_(env.schemaenv()),
        is_written_(is_written_in_query(node)),
        operand_(operand),
        input_(typeutil::factor_with_units(types_, operand.type)),
        trace_(trace) {}

  void add_case(const case_clause<cexpr_ptr>& clause) {
    const datatype& tested = *clause.test.type;
    const model_ptr part = commontype::small_type(env_, input_, typeutil::factor_datatype(tested));
    const model_ptr whole = type_of_declaration(tested);
    // Recorded whether or not the case can match, because the default weighs all the cases before
    // it. The cases themselves are not weighed against each other: two cases of the same type are
    // both taken.
    passed_.push_back(tested);
    if (part->is<NoneModel>()) {
      // The variable is bound to the declared type here, since the part shared with the input is
      // none and would say nothing useful to the body.
      return skip(clause, bound::checked(types_, tested, whole),
                  case_is_certainly_skipped(operand_));
    }
    take(clause, bound::case_part(types_, part, whole, operand_));
  }

  void add_default(const case_clause<cexpr_ptr>& clause) {
    // The default is not narrowed by the cases: with units integer and string occurring 1 to
    // unbounded, its variable has (integer | string)+ even after a case for integer.
    const model_ptr whole =
        typeutil::defactor({schemautil::weakunion_types(input_.units), input_.min, input_.max});
    const static_type rest = bound::part_of(whole, operand_);
    if (!commontype::covers(types_, passed_, whole)) return take(clause, rest);
    skip(clause, rest, default_is_certainly_skipped(types_, passed_, whole, operand_));
  }

  model_ptr result() const {
    return simplification::rec_simplify_ty(types_, schemautil::union_types(taken_));
  }

 private:
  typing_env scope_of(const case_clause<cexpr_ptr>& clause, const static_type& bound) const {
    return clause.variable ? env_.addvar(*clause.variable, bound) : env_;
  }

  void take(const case_clause<cexpr_ptr>& clause, const static_type& bound) {
    const typing_env scope = scope_of(clause, bound);
    static_type body =
        is_written_ ? infer(scope, clause.body) : infer_generated_case(scope, clause.body);
    // The type must be read before the body is moved into the trace.
    taken_.push_back(body.type);
    trace_.clauses.push_back({true, false, std::move(body)});
  }

  // The body's type goes to the trace alone and never to taken_, so an unreachable clause cannot
  // widen the result.
  void skip(const case_clause<cexpr_ptr>& clause, const static_type& bound, bool certainly) {
    static_type body = infer_unreachable(scope_of(clause, bound), clause.body);
    trace_.clauses.push_back({false, certainly, std::move(body)});
  }

  const typing_env& env_;
  const schema& types_;
  const bool is_written_;
  const static_type& operand_;
  // Built from types_, which therefore has to stay declared above it: members are initialised in
  // order of declaration.
  const factored_units input_;
  typing_trace& trace_;

  std::vector<datatype> passed_;
  std::vector<model_ptr> taken_;
};

}  // namespace

model_ptr typeswitch_type(const typing_env& env, const cexpr& node, typing_trace& trace) {
  const CTypeswitch& typeswitch = *node.as<CTypeswitch>();
  const static_type operand = infer(env, typeswitch.operand);
  trace.add(typeswitch.operand, operand);
  // An operand of type none ends the work here, before any clause is typed or noted.
  if (schemautil::none_type(env.schemaenv(), operand.type)) return operand.type;

  trace.clauses.reserve(typeswitch.cases.size());
  case_walk walk(env, node, operand, trace);
  for (const auto& clause : typeswitch.cases) {
    // A clause without a type is the default and closes the walk.
    if (!clause.test.type) {
      walk.add_default(clause);
      return walk.result();
    }
    walk.add_case(clause);
  }
  throw error::query(error::Internal_Error, "No default in typeswitch");
}

static_type infer_unreachable(const typing_env& env, const cexpr_ptr& expression) {
  try {
    return infer(env, expression);
  } catch (const error::query& failure) {
    // Only static type errors are absorbed; internal errors and unsupported features still reach
    // the caller.
    if (failure.kind() != error::Static_Type_Error) throw;
    return bound::doubtful(typeutil::empty_choice_type());
  }
}

}  // namespace korvu::typing

#include "types/typing/typeswitch_typing.hpp"

#include <algorithm>

#include "types/algebra/schemautil.hpp"
#include "types/algebra/simplification.hpp"
#include "types/schema/sequence_types.hpp"
#include "types/typing/call_typing.hpp"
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
  const auto* written = source ? source->as<Typeswitch>() : nullptr;
  return written &&
         written->cases.front().test.loc == node.as<CTypeswitch>()->cases.front().test.loc;
}

// A node comparison calls its operator once it has seen that neither operand is empty. The default
// case does not narrow their types, so that call may not match; it still gives what it declares.
static_type infer_generated_case(const typing_env& env, const cexpr_ptr& body) {
  const auto* call = body->as<CCall>();
  if (!call) return infer(env, body);
  static_type type = infer_unreachable(env, body);
  if (!type.type->is<NoneModel>()) return type;
  const auto candidates = env.get_allfctn(call->name, call->arguments.size());
  if (candidates.empty()) return infer(env, body);
  return {candidates.front().types.result.type, candidates.size() == 1};
}

class case_walk {
 public:
  case_walk(const typing_env& env, const cexpr& node, const static_type& operand)
      : env_(env),
        types_(env.schemaenv()),
        is_written_(is_written_in_query(node)),
        operand_is_certain_(operand.is_certain),
        input_(typeutil::factor_with_units(types_, operand.type)) {}

  void add_case(const case_clause<cexpr_ptr>& clause) {
    const datatype& tested = *clause.test.type;
    const model_ptr part = commontype::small_type(env_, input_, typeutil::factor_datatype(tested));
    const static_type whole = type_of_declaration(types_, tested);
    passed_.push_back(tested);
    if (part->is<NoneModel>()) return skip(clause, whole, operand_is_certain_);
    take(clause, {part, operand_is_certain_ || commontype::includes(types_, part, whole.type)});
  }

  void add_default(const case_clause<cexpr_ptr>& clause) {
    const static_type whole{
        typeutil::defactor({schemautil::weakunion_types(input_.units), input_.min, input_.max}),
        operand_is_certain_};
    if (!commontype::covers(types_, passed_, whole.type)) return take(clause, whole);
    skip(clause, whole,
         operand_is_certain_ && commontype::certainly_covers(types_, passed_, whole.type));
  }

  static_type result() const {
    const model_ptr type = simplification::rec_simplify_ty(types_, schemautil::union_types(taken_));
    const bool skipped_cases_fit =
        std::all_of(doubtful_.begin(), doubtful_.end(), [&](const static_type& body) {
          return body.is_certain && commontype::includes(types_, type, body.type);
        });
    return {type, taken_are_certain_ && skipped_cases_fit};
  }

 private:
  typing_env scope_of(const case_clause<cexpr_ptr>& clause, const static_type& bound) const {
    return clause.variable ? env_.addvar(*clause.variable, bound) : env_;
  }

  void take(const case_clause<cexpr_ptr>& clause, const static_type& bound) {
    const typing_env scope = scope_of(clause, bound);
    const static_type body =
        is_written_ ? infer(scope, clause.body) : infer_generated_case(scope, clause.body);
    taken_.push_back(body.type);
    taken_are_certain_ &= body.is_certain;
  }

  void skip(const case_clause<cexpr_ptr>& clause, const static_type& bound, bool certainly) {
    static_type body = infer_unreachable(scope_of(clause, bound), clause.body);
    if (!certainly) doubtful_.push_back(std::move(body));
  }

  const typing_env& env_;
  const schema& types_;
  const bool is_written_;
  const bool operand_is_certain_;
  const factored_units input_;

  std::vector<datatype> passed_;
  std::vector<model_ptr> taken_;
  bool taken_are_certain_ = true;
  std::vector<static_type> doubtful_;  // cases that were skipped, but might be taken after all
};

}  // namespace

static_type typeswitch_type(const typing_env& env, const cexpr& node) {
  const CTypeswitch& typeswitch = *node.as<CTypeswitch>();
  static_type operand = infer(env, typeswitch.operand);
  if (schemautil::none_type(env.schemaenv(), operand.type)) return operand;

  case_walk walk(env, node, operand);
  for (const auto& clause : typeswitch.cases) {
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
    if (failure.kind() != error::Static_Type_Error) throw;
    return {typeutil::empty_choice_type(), false};
  }
}

}  // namespace korvu::typing

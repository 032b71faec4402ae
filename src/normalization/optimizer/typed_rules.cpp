/*
 * Uses static types to remove work whose outcome they already decide: cases that cannot match,
 * loops over nothing or over one item, conversions, tests and declared types. Each rule reads
 * annotations through the small predicates at the top and returns null when they prove too little,
 * which leaves the node as it is. A rule that would discard an operand or a type test first
 * consults the flags in the context. The type operations may throw a query error, so the list of
 * rules wraps the rules that need it.
 */
#include "normalization/optimizer/typed_rules.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "normalization/mapping/fresh_variables.hpp"
#include "normalization/optimizer/judgments.hpp"
#include "types/algebra/typeutil.hpp"
#include "types/typing/call_typing.hpp"
#include "types/typing/commontype.hpp"

namespace korvu::optim {
namespace {

using namespaces::fn_uri;
using optimjudge::can_fail;
using optimjudge::get_type_annotation;
using core_cases = std::vector<case_clause<cexpr_ptr>>;

// False means "not proven", not "proven otherwise": an expression without a type is within
// nothing. Callers may act only on true.
bool is_within(const rule_context& context, const cexpr_ptr& expression, const model_ptr& wider) {
  const model_ptr type = get_type_annotation(*expression);
  return type && typeutil::is_subtype_of(context.typing.schemaenv(), type, wider);
}

bool is_empty(const rule_context& context, const cexpr_ptr& expression) {
  return is_within(context, expression, typeutil::empty_sequence_type());
}

bool is_one_item(const rule_context& context, const cexpr_ptr& expression) {
  return is_within(context, expression, typeutil::anyitem_type());
}

// Both conditions are needed, since dropping an operand must lose neither an effect nor an error
// that it could raise.
bool can_drop(const rule_context& context, const cexpr_ptr& operand) {
  return context.may_drop_operands && !can_fail(*operand);
}

// Whether the binder's declared type, if it has one, is sure to accept `value` and do nothing else.
bool is_checked(const rule_context& context, const cexpr& binder,
                const std::optional<datatype>& declared, const cexpr_ptr& value) {
  if (!declared) return true;
  if (!context.may_drop_type_test) return false;
  // Typing leaves no type, or none, where it has not been or where it has ignored an error.
  return binder.annotation && !binder.annotation->is<NoneModel>() && get_type_annotation(*value);
}

void remove_empty_clauses(const typing_env& env, const model_ptr& operand, core_cases& cases) {
  std::erase_if(cases, [&](const auto& clause) {
    // A clause without a type is the default and always stays.
    return clause.test.type && !optimjudge::intersects(env, operand, *clause.test.type);
  });
}

// The case that completes the cover of the operand's type becomes the default.
void remove_never_evaluated_clauses(const schema& types, const model_ptr& operand,
                                    core_cases& cases) {
  std::vector<datatype> passed;
  // With an operand that is an integer or a string, and cases for integer, string and default, the
  // cover is complete at string. That clause loses its test and becomes the default, and the old
  // default is erased. The loop ends at the first clause without a type, so the default has to
  // come last.
  for (auto clause = cases.begin(); clause != cases.end() && clause->test.type; ++clause) {
    passed.push_back(*clause->test.type);
    if (commontype::certainly_covers(types, passed, operand)) {
      // Only the test is cleared, while the clause keeps its variable and body. Erasing
      // invalidates iterators from the next clause on, so the loop must not continue.
      clause->test = {};
      cases.erase(clause + 1, cases.end());
      return;
    }
  }
}

// `Loop` is a for or a some; `if_empty` is its value when there is nothing to loop over.
template <typename Loop>
cexpr_ptr unroll(const rule_context& context, const cexpr& node, const Loop& loop,
                 const cexpr_ptr& body, cexpr_desc if_empty) {
  if (is_empty(context, loop.input)) {
    return can_drop(context, loop.input) ? rebuild(node, std::move(if_empty)) : nullptr;
  }
  // An input of zero or one item passes neither test, so its loop stays. The declared type is
  // about to be lost, which is why it must have been checked already.
  if (!is_one_item(context, loop.input) || can_fail(*loop.input) ||
      !is_checked(context, node, loop.type, loop.input)) {
    return nullptr;
  }
  return rebuild(node, CLet{std::nullopt, loop.variable, loop.input, body});
}

// The type of an expression that is sure to give one atomic value of one type.
std::optional<atomic_type> single_atomic_type(const cexpr& expression) {
  // Only an annotation that is itself an atomic model counts. Any other kind of model, such as a
  // choice, gives no answer even if all its values are atomic.
  const model_ptr type = get_type_annotation(expression);
  const auto* atomic = type ? type->as<AtomicModel>() : nullptr;
  return atomic ? std::optional(atomic->type) : std::nullopt;
}

// fn:not(op:equal(number, zero))
cexpr_ptr differs_from(const cexpr& node, const cexpr_ptr& number, const atomic_value& zero) {
  // The literal carries its own type, marked as certain, because `fun_type_optim` gives up on a
  // call when an argument has no type.
  const cexpr_ptr literal =
      fmkcexpr(CLiteral{zero}, node.origin, node.loc, fmkmodel(AtomicModel{zero.type()}));
  literal->annotation_is_certain = true;
  const cexpr_ptr is_zero = rebuild(node, CCall{namespaces::op_name("equal"), {number, literal}});
  return rebuild(node, CCall{namespaces::fn_name("not"), {is_zero}});
}

cexpr_ptr truth_of_atomic(const cexpr& node, const cexpr_ptr& operand, atomic_type type) {
  switch (type) {
    case AtomicBoolean: return operand;
    case AtomicInt:
    // No integer other than zero becomes zero as a double, so the comparison is exact where it
    // matters: 5 gives true and 0 gives false.
    case AtomicInteger: return differs_from(node, operand, atomic_value::build<AtomicDouble>(0));
    // As a double, a tiny decimal would be zero.
    case AtomicDecimal: return differs_from(node, operand, atomic_value::build<AtomicInt>(0));
    // A float or a double may be NaN, which differs from zero and yet is false.
    default: return nullptr;
  }
}

}  // namespace

cexpr_ptr typeswitch_optim(const rule_context& context, const cexpr& node) {
  const auto* choice = node.as<CTypeswitch>();
  const model_ptr type = choice ? get_type_annotation(*choice->operand) : nullptr;
  if (!type || !context.may_drop_type_test) return nullptr;
  // The node is constant, so the cases are filtered in a copy. Impossible clauses go first, then
  // those behind a complete cover. For an integer operand with cases string, integer and default,
  // the first step removes string, the second turns integer into the default, and one case is
  // left.
  core_cases cases = choice->cases;
  remove_empty_clauses(context.typing, type, cases);
  remove_never_evaluated_clauses(context.typing.schemaenv(), type, cases);
  if (cases.size() == 1) {
    const auto& [test, variable, body] = cases.front();
    // A let needs a name, so a case without a variable gets a fresh one. The operand stays as the
    // value and is still evaluated.
    return rebuild(node, CLet{std::nullopt, variable ? *variable : maputil::gen_new_var(),
                              choice->operand, body});
  }
  // If no case went away the rule must say that it does not apply. Returning an equal node would
  // look like a change, and the passes would not come to an end.
  if (cases.size() == choice->cases.size()) return nullptr;
  return rebuild(node, CTypeswitch{choice->operand, std::move(cases)});
}

cexpr_ptr for_type_optim(const rule_context& context, const cexpr& node) {
  const auto* loop = node.as<CFor>();
  // A let has no place for a position variable, so a loop that has one is left alone.
  return loop && !loop->position ? unroll(context, node, *loop, loop->body, CEmpty{}) : nullptr;
}

cexpr_ptr some_type_optim(const rule_context& context, const cexpr& node) {
  const auto* some = node.as<CSome>();
  if (!some) return nullptr;
  // Over no items nothing can satisfy the condition, hence false. Over one item the result is the
  // condition itself, with the variable bound by a let.
  return unroll(context, node, *some, some->condition,
                CLiteral{atomic_value::build<AtomicBoolean>(false)});
}

cexpr_ptr fun_type_optim(const rule_context& context, const cexpr& node) {
  const auto* call = node.as<CCall>();
  if (!call) return nullptr;
  // With fewer than two candidates there is nothing to choose between, so the costlier work on
  // types is skipped.
  if (context.typing.get_allfctn(call->name, call->arguments.size()).size() < 2) return nullptr;
  std::vector<static_type> types;
  for (const cexpr_ptr& argument : call->arguments) {
    types.emplace_back(get_type_annotation(*argument));
    // One untyped argument is enough to give up, because the choice depends on the types of all of
    // them.
    if (!types.back().type) return nullptr;
  }
  if (!typing::choice_is_certain(context.typing, call->name, types)) return nullptr;
  return rebuild(node, CCall{typing::match_function_signature_name(context.typing, node.loc,
                                                                   call->name, types),
                             call->arguments});
}

cexpr_ptr fn_data_type_optim(const rule_context& context, const cexpr& node) {
  const cexpr_list* operands = arguments_of(node, fn_uri, "data", 1);
  if (!operands) return nullptr;
  const cexpr_ptr& operand = operands->front();
  // The call goes but its operand stays in its place, so no effect or error of the operand is lost
  // and no flag is consulted.
  return is_within(context, operand, typeutil::anysimpletype_type()) ? operand : nullptr;
}

cexpr_ptr fn_boolean_type_optim(const rule_context& context, const cexpr& node) {
  const cexpr_list* operands = arguments_of(node, fn_uri, "boolean", 1);
  if (!operands) return nullptr;
  const cexpr_ptr& operand = operands->front();
  if (is_empty(context, operand)) {
    return context.may_drop_operands ? boolean_literal(node, false) : nullptr;
  }
  if (const auto type = single_atomic_type(*operand)) return truth_of_atomic(node, operand, *type);
  // A sequence of one or more nodes is true whatever the nodes are, but the literal replaces the
  // operand, which must therefore be droppable.
  const bool is_true =
      is_within(context, operand, typeutil::anynode_plus_type()) && can_drop(context, operand);
  return is_true ? boolean_literal(node, true) : nullptr;
}

cexpr_ptr empty_type_optim(const rule_context& context, const cexpr& node) {
  const cexpr_list* operands = arguments_of(node, fn_uri, "empty", 1);
  // Both outcomes discard the operand, so this is asked first. A type that allows zero or one item
  // then decides nothing, and the call stays.
  if (!operands || !can_drop(context, operands->front())) return nullptr;
  if (is_empty(context, operands->front())) return boolean_literal(node, true);
  return is_one_item(context, operands->front()) ? boolean_literal(node, false) : nullptr;
}

cexpr_ptr for_typedec_optim(const rule_context& context, const cexpr& node) {
  const auto* loop = node.as<CFor>();
  // The test for a declared type is what ends the rewriting: `is_checked` accepts a binder without
  // one, so the rule would otherwise apply again to its own result.
  if (!loop || !loop->type || loop->position ||
      !is_checked(context, node, loop->type, loop->input)) {
    return nullptr;
  }
  return rebuild(node, CFor{std::nullopt, loop->variable, std::nullopt, loop->input, loop->body});
}

cexpr_ptr let_typedec_optim(const rule_context& context, const cexpr& node) {
  const auto* let = node.as<CLet>();
  // As with the loop above, a let that has no declared type left must not match again.
  if (!let || !let->type || !is_checked(context, node, let->type, let->value)) return nullptr;
  return rebuild(node, CLet{std::nullopt, let->variable, let->value, let->body});
}

}  // namespace korvu::optim

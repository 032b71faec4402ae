/*
 * Matches the loop of a predicate and reduces its condition, where it can, to the predicate's own
 * value. as_filter takes the loop apart; as_truth_value then looks for the whole typeswitch over
 * the value's type, or the single equality left of it. Where that reduction fails, the filter
 * keeps its condition; where the loop itself does not fit, there is no filter.
 */
#include "evaluation/fused/filter_shape.hpp"

#include "evaluation/fused/comparison_shape.hpp"
#include "foundations/values/comparisons.hpp"

namespace korvu::fused {
namespace {

const cexpr_list* operands_of(const cexpr_ptr& expression, std::string_view operator_name) {
  return arguments_of(*expression, namespaces::op_uri, operator_name, 2);
}

// The N of fn:round(cast as xs:double (N)), or null.
const cexpr_ptr* rounded_operand(const cexpr_ptr& expression) {
  const cexpr_ptr* number = operand_of(expression, namespaces::fn_uri, "round");
  return number ? cast_operand(*number, AtomicDouble) : nullptr;
}

// The sides of a comparison of two single values by `=`, with the typed variant of `variant`, or
// else the generic operator.
std::optional<comparison_form> as_equality(survey& facts, const cexpr_ptr& condition,
                                           std::optional<atomic_type> variant = std::nullopt) {
  // An empty `variant` equals only an empty `promoted_to`, so a typed operator is refused unless
  // the caller names its type.
  std::optional<comparison_form> compared = as_comparison(facts, condition);
  if (!compared || compared->rules.which != arithmetic::comparison::equal ||
      compared->rules.promoted_to != variant || compared->left.is_sequence ||
      compared->right.is_sequence) {
    return std::nullopt;
  }
  return compared;
}

// op:equal($kvu:position, $number)
bool selects_exactly(survey& facts, const case_clause<cexpr_ptr>& clause) {
  const std::optional<comparison_form> sides = as_equality(facts, clause.body);
  return is_case_for(clause, AtomicInteger) && clause.variable && sides &&
         is_variable(sides->left.operand, kvu_position()) &&
         is_variable(sides->right.operand, *clause.variable);
}

// op:equal(cast as xs:double ($kvu:position), fn:round(cast as xs:double ($number)))
bool selects_rounded(survey& facts, const case_clause<cexpr_ptr>& clause) {
  const std::optional<comparison_form> sides = as_equality(facts, clause.body);
  if (!is_case_for_numbers(clause) || !clause.variable || !sides) return false;
  const cexpr_ptr* number = rounded_operand(sides->right.operand);
  return is_cast_of(sides->left.operand, AtomicDouble, kvu_position()) && number &&
         is_variable(*number, *clause.variable);
}

bool takes_boolean_value(const case_clause<cexpr_ptr>& clause) {
  const cexpr_ptr* tested = operand_of(clause.body, namespaces::fn_uri, "boolean");
  return !clause.test.type && clause.variable && tested && is_variable(*tested, *clause.variable);
}

// A condition that compares `position` with the value of a predicate.
struct truth_value {
  cexpr_ptr position;  // null for $kvu:position
  cexpr_ptr predicate;
};

// False where no static type is known, and for AtomicInt too.
bool is_typed_integer(const cexpr& node) {
  const model_ptr type = node.certain_type();
  const auto* atomic = type ? type->as<AtomicModel>() : nullptr;
  return atomic && atomic->type == AtomicInteger;
}

// Where the predicate has a static type, the optimiser leaves only one case of the typeswitch.
std::optional<truth_value> as_truth_value(survey& facts, const cexpr_ptr& condition) {
  if (const auto* choice = condition->as<CTypeswitch>()) {
    const auto& cases = choice->cases;
    // The order of the cases counts: an integer 3 selects position 3, a double 2.4 is rounded and
    // selects position 2, and any other value is judged by its boolean value.
    if (cases.size() == 3 && selects_exactly(facts, cases[0]) && selects_rounded(facts, cases[1]) &&
        takes_boolean_value(cases[2])) {
      return truth_value{nullptr, choice->operand};
    }
  } else if (const auto whole = as_equality(facts, condition, AtomicInteger)) {
    // Only a certain integer may stand for the whole comparison: alone as a predicate it again
    // asks for its position, where a value of another type might be judged by its truth.
    if (is_typed_integer(*whole->right.operand)) {
      return truth_value{whole->left.operand, whole->right.operand};
    }
  } else if (const auto real = as_equality(facts, condition, AtomicDouble)) {
    const cexpr_ptr* position = cast_operand(real->left.operand, AtomicDouble);
    if (position && rounded_operand(real->right.operand)) {
      return truth_value{*position, real->right.operand};
    }
  }
  return std::nullopt;
}

}  // namespace

// With five items, index 1 gives 5 - (1 - 1) = 5 and index 5 gives 5 - (5 - 1) = 1. Only this
// arrangement of the terms is matched.
bool is_position_from_end(const cexpr_ptr& expression, const uqname& index) {
  const cexpr_list* outer = operands_of(expression, "integer-subtract");
  if (!outer || !is_variable(outer->front(), kvu_last())) return false;
  const cexpr_list* inner = operands_of(outer->back(), "integer-subtract");
  if (!inner || !is_variable(inner->front(), index)) return false;
  const auto* one = inner->back()->as<CLiteral>();
  return one && one->value == atomic_value::build<AtomicInteger>(1);
}

std::optional<filter_shape> as_filter(survey& facts, const cexpr_ptr& expression) {
  const std::optional<focus_loop> loop = as_focus_loop(facts, expression);
  if (!loop) return std::nullopt;
  filter_shape shape{loop->input, loop->binds_last, loop->position, false, nullptr, true};
  // The index must occur nowhere else, since a filter that counts from the end no longer offers
  // the position from the start.
  const auto reverses_index = [&](const cexpr_ptr& position) {
    return loop->binds_last && loop->position && is_position_from_end(position, *loop->position) &&
           facts.occurrences(*loop->position) == 1;
  };

  // Any let but the reversing one stays in front of the CIf, and the expression is then declined.
  const CLet* renumbered = untyped_let_of(loop->body, kvu_position());
  if (renumbered && reverses_index(renumbered->value)) {
    shape.counts_from_end = true;
    shape.position = kvu_position();
  }
  const auto* choice = (shape.counts_from_end ? renumbered->body : loop->body)->as<CIf>();
  if (!choice || !is_variable(choice->then_branch, kvu_dot()) ||
      !choice->else_branch->is<CEmpty>()) {
    return std::nullopt;
  }

  shape.test = choice->condition;
  const std::optional<truth_value> truth = as_truth_value(facts, choice->condition);
  if (!truth) return shape;
  // Here no let renumbers the items, and the reversed position stands in the comparison itself.
  // The only reading of the index goes with that comparison, so no position is left to bind.
  if (truth->position && reverses_index(truth->position)) {
    shape.counts_from_end = true;
    shape.position.reset();
  } else if (shape.position != kvu_position() ||
             (truth->position && !is_variable(truth->position, kvu_position()))) {
    return shape;
  }
  shape.test = truth->predicate;
  shape.is_condition = false;
  return shape;
}

// The result points into the expression, which must outlive it. The literal comes as written,
// before any rounding: fn:round(cast as xs:double (2.5)) gives 2.5.
const atomic_value* literal_number_of(const cexpr_ptr& test) {
  const cexpr_ptr* rounded = rounded_operand(test);
  const auto* literal = (rounded ? *rounded : test)->as<CLiteral>();
  return literal && datatypes::is_numeric(literal->value.type()) ? &literal->value : nullptr;
}

}  // namespace korvu::fused

#include "evaluation/fused/predicate.hpp"

#include <algorithm>
#include <cstdint>

#include "evaluation/builtins/arithmetic.hpp"
#include "evaluation/builtins/effective_boolean.hpp"
#include "evaluation/cast.hpp"
#include "evaluation/fused/fusion.hpp"
#include "foundations/overloaded.hpp"

namespace korvu::fused {
namespace {

// op:equal($kvu:position, $number)
bool selects_exactly(const case_clause<cexpr_ptr>& clause) {
  const cexpr_list* sides = arguments_of(*clause.body, namespaces::op_uri, "equal", 2);
  return is_case_for(clause, AtomicInteger) && clause.variable && sides &&
         is_variable(sides->front(), kvu_position()) &&
         is_variable(sides->back(), *clause.variable);
}

// op:equal(double($kvu:position), fn:round(double($number)))
bool selects_rounded(const case_clause<cexpr_ptr>& clause) {
  const cexpr_list* sides = arguments_of(*clause.body, namespaces::op_uri, "equal", 2);
  if (!is_case_for_numbers(clause) || !clause.variable || !sides) return false;
  const cexpr_ptr* rounded = operand_of(sides->back(), namespaces::fn_uri, "round");
  return is_cast_of(sides->front(), AtomicDouble, kvu_position()) && rounded &&
         is_cast_of(*rounded, AtomicDouble, *clause.variable);
}

bool takes_boolean_value(const case_clause<cexpr_ptr>& clause) {
  const cexpr_ptr* tested = operand_of(clause.body, namespaces::fn_uri, "boolean");
  return !clause.test.type && clause.variable && tested && is_variable(*tested, *clause.variable);
}

// The predicate as it was written, if the filter's condition is its truth value; otherwise null.
const cexpr_ptr* raw_value_of(const filter_shape& shape) {
  const auto* truth = shape.body->as<CTypeswitch>();
  const bool matches = truth && shape.position == kvu_position() && truth->cases.size() == 3 &&
                       selects_exactly(truth->cases[0]) && selects_rounded(truth->cases[1]) &&
                       takes_boolean_value(truth->cases[2]);
  return matches ? &truth->operand : nullptr;
}

bool may_hold_numbers(const datatype& type) {
  return match(
      type.kind, [](const Node&) { return false; },
      [](const AtomicTypeRef& kind) { return datatypes::is_numeric(kind.type); },
      [](const auto&) { return true; });
}

// Errs towards true.
bool may_be_number(linker& state, const cexpr_ptr& expression) {
  check_stack();
  if (const auto filter = as_filter(state.facts(), expression)) {
    return may_be_number(state, filter->input);
  }
  return match(
      expression->desc, [](const CStep&) { return false; }, [](const CSome&) { return false; },
      [](const CEvery&) { return false; }, [](const CEmpty&) { return false; },
      [](const CLiteral& literal) { return datatypes::is_numeric(literal.value.type()); },
      [&](const CLet& let) { return may_be_number(state, let.body); },
      [&](const CTypeswitch& typeswitch) {
        return std::any_of(typeswitch.cases.begin(), typeswitch.cases.end(),
                           [&](const auto& clause) { return may_be_number(state, clause.body); });
      },
      [&](const CCall& call) {
        const auto variants = state.types().get_allfctn(call.name, call.arguments.size());
        return state.facts().definition_of(call) ||
               std::any_of(variants.begin(), variants.end(), [](const function_binding& variant) {
                 return may_hold_numbers(variant.types.result.declared);
               });
      },
      [](const auto&) { return true; });
}

// Zero where the number is no position.
std::size_t position_named_by(const nsenv& namespaces, const atomic_value& number) {
  if (number.type() == AtomicInt) return std::max(number.get<AtomicInt>(), 0);
  const double rounded =
      arithmetic::round(cast::eval_cast(namespaces, AtomicDouble, number).get<AtomicDouble>());
  return rounded >= 1 && rounded <= UINT32_MAX ? static_cast<std::size_t>(rounded) : 0;
}

}  // namespace

predicate::predicate(linker& state, const filter_shape& shape)
    : namespaces_(state.namespaces()), counts_from_end_(shape.counts_from_end) {
  const cexpr_ptr* raw = raw_value_of(shape);
  const cexpr_ptr& test = raw ? *raw : shape.body;
  survey& facts = state.facts();
  is_condition_ = !raw;
  may_be_number_ = raw && may_be_number(state, test);

  std::optional<linker::scope> last;
  if (shape.binds_last && facts.depends(test, dependence::on_last)) {
    last_ = last.emplace(state, kvu_last()).bound();
  }
  const linker::scope dot(state, kvu_dot());
  dot_ = dot.bound();
  std::optional<linker::scope> position;
  if (shape.position &&
      (shape.position != kvu_position() || facts.depends(test, dependence::on_position))) {
    position_ = position.emplace(state, *shape.position).bound();
  }
  test_ = state.link(test);

  is_invariant_ = !position_ && !facts.depends(test, dependence::on_dot | dependence::prints);
  is_positional_ = may_be_number_ || position_ || last_;
  if (const auto* literal = test->as<CLiteral>(); literal && may_be_number_) {
    fixed_position_ = position_named_by(namespaces_, literal->value);
  }
}

void predicate::select(frame variables, std::size_t size, function_ref<item(std::size_t)> item_at,
                       function_ref<void(std::size_t)> keep) const {
  if (size == 0) return;
  const sequence last = item::of<AtomicInt>(static_cast<std::int32_t>(size));
  if (last_) variables[*last_] = &last;
  if (is_invariant_) return select_once(variables, size, keep);

  loop_variable dot(variables, dot_);
  loop_variable counter(variables, position_);
  for (std::size_t index = 0; index < size; ++index) {
    const std::size_t position = counts_from_end_ ? size - index : index + 1;
    dot.set(item_at(index));
    if (position_) counter.set(item::of<AtomicInteger>(static_cast<std::int64_t>(position)));
    const verdict outcome = judge(variables);
    if (outcome.passes || outcome.position == position) keep(index);
  }
}

void predicate::select_once(frame variables, std::size_t size,
                            function_ref<void(std::size_t)> keep) const {
  const verdict outcome = judge(variables);
  if (outcome.passes) {
    for (std::size_t index = 0; index < size; ++index) keep(index);
  } else if (outcome.position >= 1 && outcome.position <= size) {
    keep(counts_from_end_ ? size - outcome.position : outcome.position - 1);
  }
}

predicate::verdict predicate::judge(frame variables) const {
  if (is_condition_) return {test_.holds(variables)};
  if (!may_be_number_) return {test_.effective_boolean(variables)};
  const evaluated value(test_, variables);
  if (value->size() == 1 && value->front().is_atomic()) {
    const atomic_value& number = value->front().get_atomic();
    if (datatypes::is_numeric(number.type()))
      return {false, position_named_by(namespaces_, number)};
  }
  return {bltin::effective_boolean_value(*value)};
}

std::optional<operand> fuse_filter(linker& state, const cexpr_ptr& expression) {
  const std::optional<filter_shape> shape = as_filter(state.facts(), expression);
  if (!shape) return std::nullopt;
  return make_action([input = state.link(shape->input), test = predicate(state, *shape)](
                         frame variables, sequence& out) {
    const evaluated items(input, variables);
    test.select(
        variables, items->size(), [&](std::size_t index) { return (*items)[index]; },
        [&](std::size_t index) { out.push_back((*items)[index]); });
  });
}

}  // namespace korvu::fused

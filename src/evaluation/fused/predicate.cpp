#include "evaluation/fused/predicate.hpp"

#include <algorithm>
#include <cstdint>

#include "evaluation/builtins/arithmetic.hpp"
#include "evaluation/builtins/effective_boolean.hpp"
#include "evaluation/cast.hpp"
#include "evaluation/fused/fusion.hpp"
#include "evaluation/fused/item_kinds.hpp"
#include "evaluation/fused/join.hpp"

namespace korvu::fused {
namespace {

// Zero where the number is no position.
std::size_t position_named_by(const nsenv& namespaces, const atomic_value& number) {
  if (number.type() == AtomicInt) return std::max(number.get<AtomicInt>(), 0);
  const double rounded =
      arithmetic::round(cast::eval_cast(namespaces, AtomicDouble, number).get<AtomicDouble>());
  return rounded >= 1 && rounded <= UINT32_MAX ? static_cast<std::size_t>(rounded) : 0;
}

}  // namespace

predicate::predicate(linker& state, const filter_shape& shape)
    : namespaces_(state.namespaces()),
      counts_from_end_(shape.counts_from_end),
      is_condition_(shape.is_condition),
      may_be_number_(!is_condition_ && may_give(state, shape.test, item_kinds::numbers)) {
  const cexpr_ptr& test = shape.test;
  survey& facts = state.facts();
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
  if (const atomic_value* number = literal_number_of(test); number && may_be_number_) {
    fixed_position_ = position_named_by(namespaces_, *number);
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
  const std::size_t first_read = state.loops().reads_so_far();
  operand input = state.link(shape->input);
  const std::optional<join_shape> join_test = as_join(state.facts(), *shape);
  std::optional<join> joined;
  if (join_test) {
    joined = join::link(state, expression, *join_test, kvu_dot(), std::nullopt,
                        {shape->input, input, first_read});
  }
  operand filter = make_action(
      [input = std::move(input), test = predicate(state, *shape)](frame variables, sequence& out) {
        const evaluated items(input, variables);
        test.select(
            variables, items->size(), [&](std::size_t index) { return (*items)[index]; },
            [&](std::size_t index) { out.push_back((*items)[index]); });
      });
  return joined ? with_join(std::move(*joined), std::move(filter)) : filter;
}

}  // namespace korvu::fused

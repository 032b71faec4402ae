#include "evaluation/fused/predicate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "evaluation/builtins/arithmetic.hpp"
#include "evaluation/builtins/effective_boolean.hpp"
#include "evaluation/cast.hpp"
#include "evaluation/fused/fusion.hpp"
#include "evaluation/fused/item_kinds.hpp"
#include "evaluation/fused/join.hpp"
#include "evaluation/fused/position_comparison.hpp"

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
  if (position_ && shape.position == kvu_position()) {
    if (const auto compared = as_position_comparison(facts, test)) {
      bound_ = position_bound{compared->which, state.link(compared->bound)};
    }
  }

  is_invariant_ = !position_ && !facts.depends(test, dependence::on_dot | dependence::prints);
  is_positional_ = may_be_number_ || position_ || last_;
  if (const atomic_value* number = literal_number_of(test); number && may_be_number_) {
    fixed_position_ = position_named_by(namespaces_, *number);
  }
}

void predicate::select(frame variables, std::size_t size, function_ref<item(std::size_t)> item_at,
                       function_ref<void(std::size_t)> keep) const {
  select_runs(variables, size, item_at, [&](std::size_t first, std::size_t count) {
    for (std::size_t index = first; index < first + count; ++index) keep(index);
  });
}

void predicate::select_runs(frame variables, std::size_t size,
                            function_ref<item(std::size_t)> item_at, run_keeper keep) const {
  if (size == 0) return;
  const sequence last = item::of<AtomicInt>(static_cast<std::int32_t>(size));
  if (last_) variables[*last_] = &last;
  if (is_invariant_) return select_once(variables, size, keep);

  if (bound_ && select_by_bound(variables, size, item_at, keep)) return;

  loop_variable dot(variables, dot_);
  loop_variable counter(variables, position_);
  for (std::size_t index = 0; index < size; ++index) {
    const std::size_t position = counts_from_end_ ? size - index : index + 1;
    dot.set(item_at(index));
    if (position_) counter.set(item::of<AtomicInteger>(static_cast<std::int64_t>(position)));
    const verdict outcome = judge(variables);
    if (outcome.passes || outcome.position == position) keep(index, 1);
  }
}

void predicate::select_once(frame variables, std::size_t size, run_keeper keep) const {
  const verdict outcome = judge(variables);
  if (outcome.passes) {
    keep(0, size);
  } else if (outcome.position >= 1 && outcome.position <= size) {
    keep(counts_from_end_ ? size - outcome.position : outcome.position - 1, 1);
  }
}

// False where the bound is no single number, and the items must be judged one by one.
bool predicate::select_by_bound(frame variables, std::size_t size,
                                function_ref<item(std::size_t)> item_at, run_keeper keep) const {
  // Beyond this, a float can stand for several positions.
  constexpr std::size_t most_exact_positions = std::size_t{1} << 24;
  sequence scratch;
  const sequence& value = bound_->value.atomized(variables, scratch);
  if (size > most_exact_positions || value.size() != 1 || !value[0].is_atomic()) return false;
  const atomic_value& bound = value[0].get_atomic();
  if (!datatypes::is_numeric(bound.type()) && bound.type() != AtomicUntyped) return false;
  const std::optional<atomic_value> number = cast::try_cast(namespaces_, AtomicDouble, bound);
  if (!number) return false;
  const double near = std::floor(number->get<AtomicDouble>());

  loop_variable dot(variables, dot_);
  loop_variable counter(variables, position_);
  const auto index_of = [&](std::size_t position) {
    return counts_from_end_ ? size - position : position - 1;
  };
  const auto holds_at = [&](std::size_t position) {
    dot.set(item_at(index_of(position)));
    counter.set(item::of<AtomicInteger>(static_cast<std::int64_t>(position)));
    const verdict outcome = judge(variables);
    return outcome.passes || outcome.position == position;
  };
  // The items in order, those from `first` to `last` position.
  const auto keep_positions = [&](std::size_t first, std::size_t last) {
    if (first > last) return;
    keep(std::min(index_of(first), index_of(last)), last - first + 1);
  };

  // The plain evaluation judges the first item first, and fails there if anywhere.
  holds_at(counts_from_end_ ? size : 1);
  switch (bound_->which) {
    case arithmetic::comparison::lt:
    case arithmetic::comparison::le: {
      std::size_t low = 0;  // the last position that passes, or 0
      for (std::size_t high = size; low < high;) {
        const std::size_t middle = high - (high - low) / 2;
        if (holds_at(middle)) {
          low = middle;
        } else {
          high = middle - 1;
        }
      }
      keep_positions(1, low);
      return true;
    }
    case arithmetic::comparison::gt:
    case arithmetic::comparison::ge: {
      std::size_t high = size + 1;  // the first position that passes, or one beyond the last
      for (std::size_t low = 1; low < high;) {
        const std::size_t middle = low + (high - low) / 2;
        if (holds_at(middle)) {
          high = middle;
        } else {
          low = middle + 1;
        }
      }
      keep_positions(high, size);
      return true;
    }
    default: break;
  }
  // Only the positions next to the number can equal it.
  std::vector<std::size_t> differing;  // from what holds at the other positions
  const bool is_equal = bound_->which == arithmetic::comparison::equal;
  if (std::isfinite(near) && near >= 0 && near <= static_cast<double>(size)) {
    const auto centre = static_cast<std::size_t>(near);
    for (std::size_t position = std::max<std::size_t>(centre, 2) - 1;
         position <= std::min(centre + 1, size); ++position) {
      if (holds_at(position) == is_equal) differing.push_back(index_of(position));
    }
  }
  std::sort(differing.begin(), differing.end());
  if (is_equal) {
    for (const std::size_t index : differing) keep(index, 1);
    return true;
  }
  std::size_t from = 0;  // the runs between the positions that differ
  for (const std::size_t index : differing) {
    if (index > from) keep(from, index - from);
    from = index + 1;
  }
  if (from < size) keep(from, size - from);
  return true;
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
        test.select_runs(
            variables, items->size(), [&](std::size_t index) { return (*items)[index]; },
            [&](std::size_t first, std::size_t count) {
              if (count == 1) return out.push_back((*items)[first]);
              out.append(items->slice(first, count));  // shares a long run with the input
            });
      });
  return joined ? with_join(std::move(*joined), std::move(filter)) : filter;
}

}  // namespace korvu::fused

#include "evaluation/fused/predicate.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "evaluation/builtins/arithmetic.hpp"
#include "evaluation/builtins/effective_boolean.hpp"
#include "evaluation/cast.hpp"
#include "evaluation/fused/fusion.hpp"
#include "evaluation/fused/item_kinds.hpp"

namespace korvu::fused {
namespace {

// Zero where the number is no position.
std::size_t position_named_by(const nsenv& namespaces, const atomic_value& number) {
  if (number.type() == AtomicInt) return std::max(number.get<AtomicInt>(), 0);
  const double rounded =
      arithmetic::round(cast::eval_cast(namespaces, AtomicDouble, number).get<AtomicDouble>());
  return rounded >= 1 && rounded <= UINT32_MAX ? static_cast<std::size_t>(rounded) : 0;
}

// The position itself, as a number.
bool is_position(const cexpr_ptr& expression) {
  if (is_variable(expression, kvu_position())) return true;
  if (const cexpr_ptr* data = operand_of(expression, namespaces::fn_uri, "data")) {
    return is_variable(*data, kvu_position());
  }
  for (const atomic_type type : {AtomicDouble, AtomicDecimal, AtomicFloat}) {
    if (const cexpr_ptr* cast = cast_operand(expression, type)) {
      return is_variable(*cast, kvu_position());
    }
  }
  return false;
}

// op:integer-gt(A, B) and the comparisons of the other numeric types, as a general comparison.
std::optional<general_comparison> as_numeric_comparison(const survey& facts,
                                                        const cexpr_ptr& test) {
  std::optional<call_shape> call = as_call(facts, test);
  if (!call || call->arguments.size() != 2) return std::nullopt;
  using enum arithmetic::comparison;
  for (const char* type : {"integer", "decimal", "double", "float", "int"}) {
    for (const auto& [suffix, which] :
         {std::pair{"-lt", lt}, {"-gt", gt}, {"-le", le}, {"-ge", ge}}) {
      if (call->source.name.is(namespaces::op_uri, std::string(type) + suffix)) {
        return general_comparison{which, call->arguments[0], call->arguments[1], std::move(*call)};
      }
    }
  }
  return std::nullopt;
}

// True where the positions from some position on pass, false where those up to one do.
std::optional<bool> rising_order(survey& facts, const cexpr_ptr& test) {
  const std::optional<general_comparison> general = as_general_comparison(facts, test);
  const std::optional<general_comparison> shape =
      general ? general : as_numeric_comparison(facts, test);
  if (!shape) return std::nullopt;
  using enum arithmetic::comparison;
  if (shape->which != lt && shape->which != gt && shape->which != le && shape->which != ge) {
    return std::nullopt;
  }
  const bool rises = shape->which == gt || shape->which == ge;
  const auto is_invariant = [&](const cexpr_ptr& side) {
    return !facts.depends(side, dependence::on_position | dependence::on_dot | dependence::prints);
  };
  if (is_position(shape->left) && is_invariant(shape->right)) return rises;
  if (is_position(shape->right) && is_invariant(shape->left)) return !rises;
  return std::nullopt;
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
  if (position_ && shape.position == kvu_position() && !may_be_number_ &&
      !facts.depends(test, dependence::on_dot | dependence::prints)) {
    rises_ = rising_order(facts, test);
  }
}

void predicate::select(frame variables, std::size_t size, function_ref<item(std::size_t)> item_at,
                       function_ref<void(std::size_t)> keep) const {
  if (size == 0) return;
  const sequence last = item::of<AtomicInt>(static_cast<std::int32_t>(size));
  if (last_) variables[*last_] = &last;
  if (is_invariant_) return select_once(variables, size, keep);
  if (const std::optional<index_run> run = passing_run(variables, size, item_at)) {
    for (std::size_t index = run->first; index < run->first + run->count; ++index) keep(index);
    return;
  }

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

std::optional<predicate::index_run> predicate::passing_run(
    frame variables, std::size_t size, function_ref<item(std::size_t)> item_at) const {
  if (!rises_ || size == 0) return std::nullopt;
  const sequence last = item::of<AtomicInt>(static_cast<std::int32_t>(size));
  if (last_) variables[*last_] = &last;
  loop_variable dot(variables, dot_);
  loop_variable counter(variables, position_);
  const auto passes = [&](std::size_t position) {
    dot.set(item_at(counts_from_end_ ? size - position : position - 1));
    counter.set(item::of<AtomicInteger>(static_cast<std::int64_t>(position)));
    return judge(variables).passes;
  };
  // Position 1 first, as the plain loop does. Then the last position with its verdict, found by
  // doubling the step and then halving it, in time logarithmic in that position.
  const bool first = passes(1);
  if (first == *rises_) return index_run{0, first ? size : 0};
  std::size_t same = 1;
  std::size_t other = size + 1;
  for (std::size_t step = 1; same + step <= size; step *= 2) {
    if (passes(same + step) != first) {
      other = same + step;
      break;
    }
    same += step;
  }
  while (same + 1 < other) {
    const std::size_t middle = same + (other - same) / 2;
    if (passes(middle) == first) {
      same = middle;
    } else {
      other = middle;
    }
  }
  // Positions 1 to `same` have the verdict of the first, and the others the opposite one.
  const std::size_t low = *rises_ ? same + 1 : 1;
  const std::size_t high = *rises_ ? size : same;
  if (low > high) return index_run{0, 0};
  return index_run{counts_from_end_ ? size - high : low - 1, high - low + 1};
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
    const auto item_at = [&](std::size_t index) { return (*items)[index]; };
    // A run of the items shares them.
    if (const auto run = test.passing_run(variables, items->size(), item_at)) {
      return out.append(items->slice(run->first, run->count));
    }
    test.select(variables, items->size(), item_at,
                [&](std::size_t index) { out.push_back((*items)[index]); });
  });
}

}  // namespace korvu::fused

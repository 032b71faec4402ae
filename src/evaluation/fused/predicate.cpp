/*
 * Links a filter's test into a reusable judge that reports the indices of the items that pass, as
 * runs. Linking works out which variables the test reads, and this chooses the route: one
 * evaluation for a test that is the same for every item, arithmetic for a comparison of the
 * position with numbers, and otherwise a loop over the items. The binary search for order bounds
 * is a separate entry. A shorter route that cannot settle a case falls back to the loop before it
 * keeps anything. The functions at the end build actions from filter expressions, with a join
 * where one can be linked and the plain filter for the rest.
 */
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
#include "evaluation/fused/order_bound.hpp"
#include "evaluation/fused/position_comparison.hpp"
#include "evaluation/fused/position_runs.hpp"
#include "evaluation/operations/plain.hpp"

namespace korvu::fused {
namespace {

// Zero where the number is no position.
std::size_t position_named_by(const nsenv& namespaces, const atomic_value& number) {
  // Positions start at 1, so 0 can stand for none: 3 gives 3, and -3 gives 0.
  if (number.type() == AtomicInt) return std::max(number.get<AtomicInt>(), 0);
  const double rounded =
      arithmetic::round(cast::eval_cast(namespaces, AtomicDouble, number).get<AtomicDouble>());
  // 2.4 has been rounded to 2. A NaN fails the first comparison and an infinity one of the two, so
  // they give 0, and only a value in range is converted to an integer.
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
  // The optional scopes are declared outside their conditions so that they stay open until the
  // constructor ends: the test and both kinds of bound are linked further down and must find these
  // slots.
  std::optional<linker::scope> last;
  if (shape.binds_last && facts.depends(test, dependence::on_last)) {
    last_ = last.emplace(state, kvu_last()).bound();
  }
  const linker::scope dot(state, kvu_dot());
  dot_ = dot.bound();
  std::optional<linker::scope> position;
  // The built-in position gets a slot only if the test reads it. A variable of another name gets
  // one regardless, which rules out the single evaluation.
  if (shape.position &&
      (shape.position != kvu_position() || facts.depends(test, dependence::on_position))) {
    position_ = position.emplace(state, *shape.position).bound();
  }
  test_ = state.link(test);
  if (position_) link_bound(state, shape);

  // Reading last() does not prevent a single evaluation, because the size is the same for every
  // item. Printing does, because one evaluation would print once instead of once for each item.
  is_invariant_ = !position_ && !facts.depends(test, dependence::on_dot | dependence::prints);
  is_positional_ = may_be_number_ || position_ || last_;
  judges_items_alone_ = !is_positional_ && !facts.depends(test, dependence::prints);
  if (const atomic_value* number = literal_number_of(test); number && may_be_number_) {
    fixed_position_ = position_named_by(namespaces_, *number);
  }
  if (!may_be_number_ && !position_ && !last_) {
    if (const std::optional<order_bound> found = as_order_bound(facts, test)) {
      order_bound_ = linked_order_bound{state.link(found->bound), found->keeps_after};
    }
  }
}

// The comparison meets the first item before the bound, and fails on a bound that is not one node
// as the plain loop does, so such a bound goes to that loop.
void predicate::select_in_order(frame variables, std::size_t size,
                                function_ref<item(std::size_t)> item_at, run_keeper keep) const {
  // With no items the bound is not evaluated, so an error in it does not surface.
  if (size == 0) return;
  const evaluated bound(order_bound_->bound, variables);
  if (bound->size() != 1 || !bound->front().is_node()) {
    return select_runs(variables, size, item_at, keep);
  }
  const nodeid first = item_at(0).get_node().id();
  const nodeid limit = bound->front().get_node().id();
  const bool keeps_after = order_bound_->keeps_after;
  // The items before the bound, or up to it where it is one of them.
  const auto is_before = [&](std::size_t index) {
    const nodeid at = index == 0 ? first : item_at(index).get_node().id();
    return keeps_after ? at <= limit : at < limit;
  };
  // Items below `low` are before the bound, and those from `high` on are not. For node ids 3, 5, 8
  // and limit 5, `low` ends at 2 if later nodes are kept, which gives the run (2, 1), and at 1 if
  // earlier ones are, which gives (0, 1).
  std::size_t low = 0;
  std::size_t high = size;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (is_before(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (keeps_after && low < size) keep(low, size - low);
  if (!keeps_after && low > 0) keep(0, low);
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
  // The slot takes a pointer to this sequence, so it must live until the judging ends. It is
  // stored before a route is chosen, because a test evaluated once, such as [last()], may read it,
  // and so may a bound.
  const sequence last = item::of<AtomicInt>(static_cast<std::int32_t>(size));
  if (last_) variables[*last_] = &last;
  if (is_invariant_) return select_once(variables, size, keep);

  if (bound_ && select_by_bound(variables, size, item_at, keep)) return;

  loop_variable dot(variables, dot_);
  loop_variable counter(variables, position_);
  for (std::size_t index = 0; index < size; ++index) {
    // This is the position that a number from the test is matched with. The variable may count the
    // other way, so its value comes from counter_at.
    const std::size_t position = counts_from_end_ ? size - index : index + 1;
    dot.set(item_at(index));
    if (position_) counter.set(item::of<AtomicInteger>(counter_at(index, size)));
    const verdict outcome = judge(variables);
    // A verdict without a position carries 0, which never equals `position`, as that is at least
    // 1.
    if (outcome.passes || outcome.position == position) keep(index, 1);
  }
}

// Applies one verdict to the whole input. Among 5 items, position 2 keeps index 1, or index 3 when
// counting from the end, and position 6 keeps nothing. The context item is left unset, since a
// test that comes here does not read it.
void predicate::select_once(frame variables, std::size_t size, run_keeper keep) const {
  const verdict outcome = judge(variables);
  if (outcome.passes) {
    keep(0, size);
  } else if (outcome.position >= 1 && outcome.position <= size) {
    keep(counts_from_end_ ? size - outcome.position : outcome.position - 1, 1);
  }
}

// After a reverse step, the optimiser may leave the loop's index in the test, which counts from the
// end itself.
void predicate::link_bound(linker& state, const filter_shape& shape) {
  survey& facts = state.facts();
  std::optional<position_comparison> compared;
  if (shape.position == kvu_position()) {
    compared = as_position_comparison(facts, shape.test);
  } else if (shape.is_condition && shape.binds_last && !counts_from_end_ &&
             facts.occurrences(*shape.position) == 1) {
    compared = as_position_comparison(facts, shape.test, shape.position);
    // From here on the runs count from the end, while the variable that the test reads still
    // counts from the front, so two flags are needed. Without a match both stay false.
    counts_from_end_ = binds_index_ = compared.has_value();
  }
  if (compared) {
    bound_ = position_bound{compared->which, state.link(compared->bound),
                            facts.depends(compared->bound, dependence::on_last),
                            compared->converts_untyped};
  }
}

// Among 5 items, index 1 gives 4 when counting from the end, but 2 if the variable is the loop's
// own index.
std::int64_t predicate::counter_at(std::size_t index, std::size_t size) const {
  return static_cast<std::int64_t>(counts_from_end_ && !binds_index_ ? size - index : index + 1);
}

std::size_t predicate::reach(frame variables) const {
  if (fixed_position_) return *fixed_position_;
  const std::optional<std::vector<position_run>> runs = positions_for_any_size(variables);
  if (!runs) return SIZE_MAX;
  if (runs->empty()) return 1;  // the first is judged all the same
  // Positions are worked out only up to the limit, so a run that touches it may go on beyond. Runs
  // that end at 3 give 3, and one that ends at the limit gives SIZE_MAX.
  return runs->back().last < most_exact_positions ? runs->back().last : SIZE_MAX;
}

std::optional<std::vector<position_run>> predicate::positions_for_any_size(frame variables) const {
  // A bound that reads last() changes with the size, so its positions would not serve another
  // input.
  if (!bound_ || bound_->reads_last) return std::nullopt;
  const std::optional<std::vector<atomic_value>> numbers = bound_numbers(variables);
  if (!numbers) return std::nullopt;
  return positions_where(namespaces_, bound_->which, *numbers, most_exact_positions);
}

void predicate::keep_positions(std::size_t size, const std::vector<position_run>& runs,
                               run_keeper keep) const {
  const auto keep_run = [&](const position_run& run) {
    if (run.first > size) return;
    const std::size_t last = std::min(run.last, size);
    // The run 2 to 4 of 10 items becomes keep(1, 3), or keep(6, 3) when counting from the end,
    // where indices 6 to 8 are positions 4 to 2.
    keep(counts_from_end_ ? size - last : run.first - 1, last - run.first + 1);
  };
  // Higher positions from the end have lower indices, so the runs are taken backwards to report
  // the indices in ascending order.
  if (counts_from_end_) {
    std::for_each(runs.rbegin(), runs.rend(), keep_run);
  } else {
    std::for_each(runs.begin(), runs.end(), keep_run);
  }
}

// False where the bound is not all numbers, and the items must be judged one by one.
bool predicate::select_by_bound(frame variables, std::size_t size,
                                function_ref<item(std::size_t)> item_at, run_keeper keep) const {
  if (size > most_exact_positions) return false;
  const std::optional<std::vector<atomic_value>> numbers = bound_numbers(variables);
  if (!numbers) return false;
  // The plain evaluation judges the first item first, and fails there if anywhere: with numbers,
  // only a value comparison with several fails.
  loop_variable dot(variables, dot_);
  loop_variable counter(variables, position_);
  // select_runs has already returned for an empty input, so index 0 exists. The verdict is
  // dropped, as the first item is judged only for the error it may raise.
  dot.set(item_at(0));
  counter.set(item::of<AtomicInteger>(counter_at(0, size)));
  judge(variables);
  keep_positions(size, positions_where(namespaces_, bound_->which, *numbers, size), keep);
  return true;
}

// The values of the bound, with untyped ones as doubles where the comparison converts them; none
// where one is no number.
std::optional<std::vector<atomic_value>> predicate::bound_numbers(frame variables) const {
  sequence scratch;
  const sequence& values = bound_->value.atomized(variables, scratch);
  std::vector<atomic_value> numbers;
  numbers.reserve(values.size());
  // Where untyped values are converted, "3" counts as 3.0, and text that does not cast gives up on
  // the arithmetic. An empty bound returns an empty vector, not none, so it does not fall back to
  // the loop.
  for (const item& value : values) {
    if (!value.is_atomic()) return std::nullopt;
    const atomic_value& number = value.get_atomic();
    if (datatypes::is_numeric(number.type())) {
      numbers.push_back(number);
    } else if (std::optional<atomic_value> cast =
                   number.type() == AtomicUntyped && bound_->converts_untyped
                       ? cast::try_cast(namespaces_, AtomicDouble, number)
                       : std::nullopt) {
      numbers.push_back(std::move(*cast));
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

predicate::verdict predicate::judge(frame variables) const {
  if (is_condition_) return {test_.holds(variables)};
  if (!may_be_number_) return {test_.effective_boolean(variables)};
  const evaluated value(test_, variables);
  // One number names a position and does not pass by itself, so [0] keeps nothing. Any other
  // value, two numbers included, goes to the effective boolean value.
  if (value->size() == 1 && value->front().is_atomic()) {
    const atomic_value& number = value->front().get_atomic();
    if (datatypes::is_numeric(number.type()))
      return {false, position_named_by(namespaces_, number)};
  }
  return {bltin::effective_boolean_value(*value)};
}

namespace {

// The items that pass the predicate, in order.
auto filter_by(predicate test) {
  return [test = std::move(test)](frame variables, const sequence& items, sequence& out) {
    test.select_runs(
        variables, items.size(), [&](std::size_t index) { return items[index]; },
        [&](std::size_t first, std::size_t count) {
          if (count == 1) return out.push_back(items[first]);
          out.append(items.slice(first, count));  // shares a long run with the input
        });
  };
}

// A filter by a conjunction of a join with another condition: the items that pass the other go to
// the join. The input is evaluated once and held, for both and for the plain filter that runs
// where the join declines.
std::optional<operand> fuse_conjunction(linker& state, const cexpr_ptr& expression,
                                        const filter_shape& shape) {
  std::optional<split_join> split = as_split_join(state, shape);
  if (!split) return std::nullopt;
  const std::size_t first_read = state.loops().reads_so_far();
  operand input = state.link(shape.input);
  // The operand `passing` reads the input through this slot instead of evaluating it again, so the
  // action must fill the slot before it runs the join.
  const linker::scope held(state, handed_input());
  const auto other = filter_by(predicate(state, split->other));
  operand passing = make_action(
      [items = plain::link_variable(state, handed_input()), other](frame variables, sequence& out) {
        other(variables, *evaluated(items, variables), out);
      });
  std::optional<join> joined =
      join::link(state, expression, split->test, kvu_dot(), std::nullopt,
                 {shape.input, std::move(passing), first_read, false, held.bound()});
  if (!joined) return std::nullopt;
  return make_action([input = std::move(input), joined = std::move(*joined),
                      filter = filter_by(predicate(state, shape)),
                      slot = held.bound()](frame variables, sequence& out) {
    sequence scratch;
    const sequence& items = input.view(variables, scratch);
    variables[slot] = &items;
    // The plain filter applies the whole conjunction to the held items, so it needs nothing back
    // from the join.
    sequence unused;
    const auto keep = [&](std::size_t, const item& passed) { out.push_back(passed); };
    // Both write to `out`, so this relies on a join that declines having kept nothing.
    if (!joined.select(variables, keep, unused)) filter(variables, items, out);
  });
}

}  // namespace

std::optional<operand> fuse_filter(linker& state, const cexpr_ptr& expression) {
  const std::optional<filter_shape> shape = as_filter(state.facts(), expression);
  if (!shape) return std::nullopt;
  const std::optional<join_shape> join_test = as_join(state.facts(), *shape);
  // A conjunction is split only if the test as a whole is no join. If that fails too, the input is
  // linked afresh below.
  if (!join_test) {
    if (std::optional<operand> split = fuse_conjunction(state, expression, *shape)) return split;
  }
  const std::size_t first_read = state.loops().reads_so_far();
  operand input = state.link(shape->input);
  std::optional<join> joined;
  if (join_test) {
    // The join gets its own copy of the input operand, since the plain action moves the original
    // away if no join could be linked.
    joined = join::link(state, expression, *join_test, kvu_dot(), std::nullopt,
                        {shape->input, input, first_read});
  }
  const auto filter = filter_by(predicate(state, *shape));
  if (!joined) {
    return make_action([input = std::move(input), filter](frame variables, sequence& out) {
      filter(variables, *evaluated(input, variables), out);
    });
  }
  // The join evaluates the input, and where it declines, hands it to the plain filter.
  return make_action([joined = std::move(*joined), filter](frame variables, sequence& out) {
    sequence handed;
    const auto keep = [&](std::size_t, const item& passed) { out.push_back(passed); };
    if (!joined.select(variables, keep, handed)) filter(variables, handed, out);
  });
}

}  // namespace korvu::fused

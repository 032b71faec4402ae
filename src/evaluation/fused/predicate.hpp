// A predicate, applied to all the items of its input at once.
//
// One that reads neither the context item nor the position is evaluated a single time, so [1],
// [last()] and [$i] cost the same however long the input is. One that compares the position with
// numbers that are the same for every item, as [position() < $k] and [position() = 2 to $k] do, is
// evaluated once, and the positions that pass follow from the numbers by arithmetic
// (`position_runs.hpp`).
// The items that pass are reported as runs of indices, so that a filter can share a long run with
// its input, as a recursion over `$s[position() > 1]` needs.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "evaluation/builtins/arithmetic.hpp"
#include "evaluation/fused/filter_shape.hpp"
#include "evaluation/fused/position_runs.hpp"
#include "evaluation/linker.hpp"
#include "foundations/function_ref.hpp"

namespace korvu::fused {

class predicate {
 public:
  predicate(linker& state, const filter_shape& shape);

  // Whether an item's fate may depend on what else is in the input.
  bool is_positional() const { return is_positional_; }
  bool counts_from_end() const { return counts_from_end_; }
  // Whether the test reads last().
  bool reads_size() const { return last_.has_value(); }
  // Whether an item's fate depends on nothing but the item, and the test has no effect, so that
  // judging an item once serves for every input that holds it.
  bool judges_items_alone() const { return judges_items_alone_; }
  // The position that a literal number selects. The items beyond it make no difference.
  std::optional<std::size_t> fixed_position() const { return fixed_position_; }
  // Whether the items that pass may follow from their positions and the size alone: the test is
  // evaluated once, or compares the position with a bound.
  bool is_by_position() const { return is_invariant_ || bound_; }
  // How many leading positions may pass, as far as that is known without the size; or SIZE_MAX.
  std::size_t reach(frame variables) const;

  // Whether the test keeps the nodes after, or those before, a node that is the same for every
  // item, as [. >> $x] does, so that among nodes in document order those that pass are one run.
  bool is_order_bound() const { return order_bound_.has_value(); }

  using run_keeper = function_ref<void(std::size_t first, std::size_t count)>;
  // Where the positions that pass depend neither on the size nor on the items, as in
  // [position() = 2 to 4], those positions for inputs of any size up to `most_exact_positions`.
  // Once the first item of one input has been judged, the others need no judging: such a test fails
  // there or nowhere.
  std::optional<std::vector<position_run>> positions_for_any_size(frame variables) const;
  // Calls `keep` with the parts of the runs of positions that lie within `size`, in item order.
  void keep_positions(std::size_t size, const std::vector<position_run>& runs,
                      run_keeper keep) const;

  // Calls `keep` with the index of each of the `size` items that passes, in order.
  void select(frame variables, std::size_t size, function_ref<item(std::size_t)> item_at,
              function_ref<void(std::size_t)> keep) const;
  // The same, with the indices `first` to `first + count - 1` at a time.
  void select_runs(frame variables, std::size_t size, function_ref<item(std::size_t)> item_at,
                   function_ref<void(std::size_t first, std::size_t count)> keep) const;
  // The same for an order bound and nodes in document order, by a binary search.
  void select_in_order(frame variables, std::size_t size, function_ref<item(std::size_t)> item_at,
                       run_keeper keep) const;

 private:
  // What the test says: that the item passes or not, or which position does.
  struct verdict {
    bool passes;
    std::size_t position = 0;  // none
  };

  void link_bound(linker& state, const filter_shape& shape);
  // The value of the position variable at an index.
  std::int64_t counter_at(std::size_t index, std::size_t size) const;
  verdict judge(frame variables) const;
  void select_once(frame variables, std::size_t size, run_keeper keep) const;
  bool select_by_bound(frame variables, std::size_t size, function_ref<item(std::size_t)> item_at,
                       run_keeper keep) const;
  std::optional<std::vector<atomic_value>> bound_numbers(frame variables) const;

  const nsenv& namespaces_;
  bool counts_from_end_;
  bool binds_index_ = false;  // the position variable counts from the first item all the same
  bool is_condition_;
  bool may_be_number_;
  bool is_invariant_ = false;
  bool is_positional_ = false;
  bool judges_items_alone_ = false;
  std::optional<std::size_t> fixed_position_;
  // Each is set only if the test reads it.
  std::optional<slot> last_;
  std::optional<slot> position_;
  slot dot_ = 0;
  operand test_;
  // With the position on the left.
  struct position_bound {
    arithmetic::comparison which;
    operand value;
    bool reads_last;
    bool converts_untyped;
  };
  std::optional<position_bound> bound_;
  struct linked_order_bound {
    operand bound;
    bool keeps_after;
  };
  std::optional<linked_order_bound> order_bound_;
};

}  // namespace korvu::fused

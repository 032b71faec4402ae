// A predicate, applied to all the items of its input at once.
//
// One that reads neither the context item nor the position is evaluated a single time, so [1],
// [last()] and [$i] cost the same however long the input is. One that compares the position with
// values that are the same for every item, as [position() > 1] does, passes the items from some
// position on or those up to one, and a search that doubles its step finds where the run ends. It
// tries position 1 first, as the plain loop does, and a test that compares fails alike at every
// position or at none.
#pragma once

#include <cstddef>
#include <optional>

#include "evaluation/fused/filter_shape.hpp"
#include "evaluation/linker.hpp"
#include "foundations/function_ref.hpp"

namespace korvu::fused {

class predicate {
 public:
  predicate(linker& state, const filter_shape& shape);

  // Whether an item's fate may depend on what else is in the input.
  bool is_positional() const { return is_positional_; }
  bool counts_from_end() const { return counts_from_end_; }
  // The position that a literal number selects. The items beyond it make no difference.
  std::optional<std::size_t> fixed_position() const { return fixed_position_; }

  // Calls `keep` with the index of each of the `size` items that passes, in order.
  void select(frame variables, std::size_t size, function_ref<item(std::size_t)> item_at,
              function_ref<void(std::size_t)> keep) const;

  struct index_run {
    std::size_t first;
    std::size_t count;
  };
  // The indices of the items that pass, if they are one run for every input (see above).
  std::optional<index_run> passing_run(frame variables, std::size_t size,
                                       function_ref<item(std::size_t)> item_at) const;

 private:
  // What the test says: that the item passes or not, or which position does.
  struct verdict {
    bool passes;
    std::size_t position = 0;  // none
  };

  verdict judge(frame variables) const;
  void select_once(frame variables, std::size_t size, function_ref<void(std::size_t)> keep) const;

  const nsenv& namespaces_;
  bool counts_from_end_;
  bool is_condition_;
  bool may_be_number_;
  bool is_invariant_ = false;
  bool is_positional_ = false;
  std::optional<std::size_t> fixed_position_;
  // Whether the positions that pass are those from some position on, or those up to one.
  std::optional<bool> rises_;
  // Each is set only if the test reads it.
  std::optional<slot> last_;
  std::optional<slot> position_;
  slot dot_ = 0;
  operand test_;
};

}  // namespace korvu::fused

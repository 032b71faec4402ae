// Recognises the loop into which a predicate is normalised.
#pragma once

#include <optional>

#include "evaluation/fused/shapes.hpp"

namespace korvu::fused {

// A focus loop whose body is: if (condition) then $kvu:dot else ().
struct filter_shape {
  cexpr_ptr input;
  bool binds_last;
  std::optional<uqname> position;
  bool counts_from_end;  // the last item has position 1, as it does after a reverse step
  // The predicate's own value where the condition only asks for its truth value, that is, whether
  // it is the position or else whether it is true. Otherwise the condition itself.
  cexpr_ptr test;
  bool is_condition;
};
std::optional<filter_shape> as_filter(survey& facts, const cexpr_ptr& expression);

// $kvu:last - ($index - 1): the position counted from the end, with $index counting from the start.
bool is_position_from_end(const cexpr_ptr& expression, const uqname& index);

// The number, if the test is a literal one, or such a literal cast to xs:double and rounded.
const atomic_value* literal_number_of(const cexpr_ptr& test);

}  // namespace korvu::fused

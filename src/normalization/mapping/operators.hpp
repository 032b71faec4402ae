// The core forms of the operators: calls of op: functions on suitably converted operands.
#pragma once

#include "normalization/mapping/core_builder.hpp"

namespace korvu::maputil {

// The operands are already normalised.
cexpr_ptr map_binary_operator(const core_builder& build, bop op, const cexpr_ptr& left,
                              const cexpr_ptr& right);
cexpr_ptr map_unary_operator(const core_builder& build, uop op, const cexpr_ptr& operand);

}  // namespace korvu::maputil

// Which kinds of items an expression can give, judged by its form and by the signatures of the
// functions that it calls. The answer errs towards more kinds.
#pragma once

#include <cstdint>

#include "evaluation/linker.hpp"

namespace korvu::fused {

namespace item_kinds {
inline constexpr std::uint8_t nodes = 1;
inline constexpr std::uint8_t untyped = 2;
inline constexpr std::uint8_t numbers = 4;
inline constexpr std::uint8_t other_values = 8;
}  // namespace item_kinds

bool may_give(linker& state, const cexpr_ptr& expression, std::uint8_t kinds);

// Whether the expression gives only nodes of the tree in which the context node lies.
bool stays_in_tree(survey& facts, const cexpr_ptr& expression);

}  // namespace korvu::fused

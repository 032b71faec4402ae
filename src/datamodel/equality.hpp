// Deep equality of items, in which identity plays no part, and the order of items.
#pragma once

#include <compare>
#include <span>

#include "datamodel/item.hpp"

namespace korvu::datamodel {

bool item_eq(const item& a, const item& b);
bool value_eq(std::span<const item> a, std::span<const item> b);
// A NaN equals nothing, not even itself, and has no order.
bool is_nan(const item& tested);

// -1, 0 or 1; nodes compare in document order. Throws Parameter_Mismatch for a node and an atomic
// value, or for values of two types.
int item_compare(const item& a, const item& b);
// As item_compare, but such pairs are unordered: item_order(a, b) <= 0 is the test "at most".
std::partial_ordering item_order(const item& a, const item& b);

}  // namespace korvu::datamodel

// Sum, average, maximum and minimum, for each numeric type.
#include <cmath>

#include "evaluation/builtins/family.hpp"
#include "foundations/values/bounded_int.hpp"

namespace korvu::bltin {
namespace {

// Ints are added in 64 bits, so that only a final result can be out of bounds.
template <atomic_type Type>
using total_of = std::conditional_t<Type == AtomicInt, std::int64_t, payload_of<Type>>;

template <atomic_type Type>
total_of<Type> total(const sequence& numbers) {
  total_of<Type> sum{};
  for (const item& number : numbers) sum = sum + get<Type>(number);
  return sum;
}

template <atomic_type Type>
item item_of_total(const total_of<Type>& value) {
  if constexpr (Type == AtomicInt) {
    return item::of<Type>(bounded_int::checked(value));
  } else {
    return item::of<Type>(value);
  }
}

template <atomic_type Type>
item sum(const sequence& numbers) {
  return item_of_total<Type>(total<Type>(numbers));
}

// Divides as the type does. Of no numbers, that gives NaN in floating point and else nothing.
template <atomic_type Type>
std::optional<item> average(const sequence& numbers) {
  if (numbers.empty() && !std::is_floating_point_v<payload_of<Type>>) return std::nullopt;
  return item_of_total<Type>(total<Type>(numbers) / total_of<Type>(std::ssize(numbers)));
}

// A NaN beats every number, wherever it stands.
template <atomic_type Type, typename Beats>
std::optional<item> extreme(const sequence& numbers) {
  if (numbers.empty()) return std::nullopt;
  payload_of<Type> best = get<Type>(numbers.front());
  for (const item& number : numbers.from(1)) {
    payload_of<Type> challenger = get<Type>(number);
    if constexpr (std::is_floating_point_v<payload_of<Type>>) {
      if (std::isnan(best)) continue;
    }
    if (!Beats()(best, challenger)) best = std::move(challenger);
  }
  return item::of<Type>(best);
}

template <atomic_type Type>
constexpr std::array aggregates = {
    define<average<Type>>(fn_uri, "avg-*", Type),
    define<extreme<Type, std::greater<>>>(fn_uri, "max-*", Type),
    define<extreme<Type, std::less<>>>(fn_uri, "min-*", Type),
    define<sum<Type>>(fn_uri, "sum-*", Type),
};

constexpr auto table =
    joined(aggregates<AtomicInt>, aggregates<AtomicInteger>, aggregates<AtomicDecimal>,
           aggregates<AtomicFloat>, aggregates<AtomicDouble>);

}  // namespace

family aggregate_functions() { return table; }

}  // namespace korvu::bltin

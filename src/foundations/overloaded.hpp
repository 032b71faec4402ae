// Dispatch over the alternatives of a variant.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvu {

// For one function that serves several alternatives.
template <typename Kind, typename... Kinds>
concept one_of = (std::same_as<std::remove_const_t<Kind>, Kinds> || ...);

template <typename... Functions>
struct overloaded : Functions... {
  using Functions::operator()...;
};
template <typename... Functions>
overloaded(Functions...) -> overloaded<Functions...>;

// Calls the function that fits the alternative held by `value`.
template <typename Variant, typename... Functions>
decltype(auto) match(Variant&& value, Functions&&... functions) {
  return std::visit(overloaded{std::forward<Functions>(functions)...},
                    std::forward<Variant>(value));
}

}  // namespace korvu

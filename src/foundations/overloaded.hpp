// Dispatch over the alternatives of a variant.
#pragma once

#include <utility>
#include <variant>

namespace korvu {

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

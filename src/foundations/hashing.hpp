// Helpers for hash tables with composite or borrowed keys.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvu {

template <typename... Parts>
std::size_t hash_of(const Parts&... parts) {
  std::size_t seed = 0;
  ((seed = (seed ^ std::hash<Parts>{}(parts)) * 0x9e3779b97f4a7c15 + (seed >> 29)), ...);
  return seed;
}

struct string_hash : std::hash<std::string_view> {
  using is_transparent = void;
};

// Can be searched with a std::string_view.
template <typename Value>
using string_map = std::unordered_map<std::string, Value, string_hash, std::equal_to<>>;

}  // namespace korvu

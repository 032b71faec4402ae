// The few operations on texts and lists that the standard library lacks.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korvu::kmisc {

struct split_text {
  std::string_view before;
  std::string_view after;

  bool operator==(const split_text&) const = default;
};

// Cuts at the first `separator`, which is dropped.
constexpr std::optional<split_text> split_string_on_char(std::string_view text, char separator) {
  const std::size_t cut = text.find(separator);
  if (cut == std::string_view::npos) return std::nullopt;
  return split_text{text.substr(0, cut), text.substr(cut + 1)};
}

// Without a separator, the whole text is on the side that the name says.
constexpr split_text split_left_on_char(std::string_view text, char separator) {
  return split_string_on_char(text, separator).value_or(split_text{text, {}});
}
constexpr split_text split_right_on_char(std::string_view text, char separator) {
  return split_string_on_char(text, separator).value_or(split_text{{}, text});
}

// These leave at least one character, so that "000" becomes "0".
constexpr std::string_view remove_leading(std::string_view text, char filler) {
  while (text.size() > 1 && text.front() == filler) text.remove_prefix(1);
  return text;
}
constexpr std::string_view remove_trailing(std::string_view text, char filler) {
  while (text.size() > 1 && text.back() == filler) text.remove_suffix(1);
  return text;
}

// Keeps the last of equal values.
template <typename T, typename Hash = std::hash<T>>
std::vector<T> remove_duplicates(const std::vector<T>& values) {
  std::unordered_set<T, Hash> seen;
  std::vector<T> kept;
  for (auto value = values.rbegin(); value != values.rend(); ++value) {
    if (seen.insert(*value).second) kept.push_back(*value);
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace korvu::kmisc

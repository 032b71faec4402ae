// The few operations on texts, lists and counters that the standard library lacks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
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

// Takes the first value for which `select` gives something off the list, and returns what it gave.
template <typename T, typename Select>
auto partition_first(Select select, std::vector<T>& values) -> decltype(select(values.front())) {
  for (auto value = values.begin(); value != values.end(); ++value) {
    if (auto selected = select(*value)) {
      values.erase(value);
      return selected;
    }
  }
  return std::nullopt;
}

// Nothing unless every value is present.
template <typename T>
std::optional<std::vector<T>> some_list(const std::vector<std::optional<T>>& values) {
  std::vector<T> present;
  for (const std::optional<T>& value : values) {
    if (!value) return std::nullopt;
    present.push_back(*value);
  }
  return present;
}

// Hands out consecutive numbers.
class id_counter {
 public:
  explicit id_counter(std::int64_t first) : next_(first) {}

  void init(std::int64_t first) { next_ = first; }
  std::int64_t next() { return next_++; }
  // What `next` will give.
  std::int64_t top() const { return next_; }

 private:
  std::int64_t next_;
};

}  // namespace korvu::kmisc

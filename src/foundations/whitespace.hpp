// XML white space: blank, tab, line feed and carriage return.
#pragma once

#include <optional>
#include <string_view>

namespace korvu::whitespace {

constexpr bool white(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The text without its leading and trailing white space.
constexpr std::string_view remove_whitespace(std::string_view text) {
  while (!text.empty() && white(text.front())) text.remove_prefix(1);
  while (!text.empty() && white(text.back())) text.remove_suffix(1);
  return text;
}

constexpr std::optional<std::string_view> remove_whitespace_and_empty(std::string_view text) {
  text = remove_whitespace(text);
  return text.empty() ? std::nullopt : std::optional(text);
}

constexpr bool whitespace_only(std::string_view text) { return remove_whitespace(text).empty(); }

}  // namespace korvu::whitespace

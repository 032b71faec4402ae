// Decoding UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace korvu::utf8 {

// A text may start with it, to say that it is UTF-8; it is no part of the text.
inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

struct character {
  char32_t code;
  std::size_t length;
};

// The character with which the text starts. Nothing for an empty text, and for a form that is
// malformed or overlong. Whether the code is a legal one is for the caller to say.
constexpr std::optional<character> decode(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return character{lead, 1};
  if (lead < 0xC2 || lead > 0xF4) return std::nullopt;

  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (text.size() < length) return std::nullopt;
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (text[i] & 0x3F);
  }
  const bool is_overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (is_overlong) return std::nullopt;
  return character{code, length};
}

}  // namespace korvu::utf8

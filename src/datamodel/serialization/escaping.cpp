#include "datamodel/serialization/escaping.hpp"

#include <cstdint>
#include <cstring>

#include "parsing/xml/references.hpp"

namespace korvu::escaping {
namespace {

constexpr bool has_byte(std::uint64_t word, char byte) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  const std::uint64_t difference = word ^ (ones * byte);
  return ((difference - ones) & ~difference & (ones << 7)) != 0;
}

// The position of the first '<', '&' or `Third` from `position` on, or the size of the text.
template <char Third>
std::size_t find_special(std::string_view text, std::size_t position) {
  for (std::uint64_t word = 0; text.size() - position >= sizeof word; position += sizeof word) {
    std::memcpy(&word, text.data() + position, sizeof word);
    if (has_byte(word, '<') || has_byte(word, '&') || has_byte(word, Third)) break;
  }
  for (; position < text.size(); ++position) {
    if (text[position] == '<' || text[position] == '&' || text[position] == Third) break;
  }
  return position;
}

bool may_end_cdata(std::string_view before, bool follows_text) {
  return before.ends_with("]]") || (follows_text && (before.empty() || before == "]"));
}

// Empty where the character can stay.
std::string_view replacement_at(std::string_view text, std::size_t position, bool follows_text) {
  switch (text[position]) {
    case '<': return "&lt;";
    case '"': return "&quot;";
    case '&': return references::starts_with_reference(text.substr(position)) ? "" : "&amp;";
    default: return may_end_cdata(text.substr(0, position), follows_text) ? "&gt;" : "";
  }
}

template <char Third>
void write_escaped(formatter& out, std::string_view text, bool follows_text) {
  std::size_t written = 0;
  for (std::size_t position = find_special<Third>(text, 0); position < text.size();
       position = find_special<Third>(text, position + 1)) {
    const std::string_view replacement = replacement_at(text, position, follows_text);
    if (replacement.empty()) continue;
    out.text(text.substr(written, position - written));
    out.text(replacement);
    written = position + 1;
  }
  out.text(text.substr(written));
}

}  // namespace

void write_text(formatter& out, std::string_view text, bool follows_text) {
  write_escaped<'>'>(out, text, follows_text);
}

void write_attribute_value(formatter& out, std::string_view text) {
  write_escaped<'"'>(out, text, false);
}

}  // namespace korvu::escaping

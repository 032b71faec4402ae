#include "datamodel/serialization/escaping.hpp"

#include <fmt/core.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "foundations/error.hpp"
#include "parsing/xml/characters.hpp"
#include "parsing/xml/references.hpp"

namespace korvu::escaping {
namespace {

// A byte needs a look if it is one of the `Marks` of its context, or if it is not printable ASCII.
// Everything else is passed over a word at a time.
constexpr std::uint64_t ones = 0x0101010101010101;
constexpr std::uint64_t high_bits = ones << 7;

constexpr bool has_byte(std::uint64_t word, char byte) {
  const std::uint64_t difference = word ^ (ones * static_cast<unsigned char>(byte));
  return ((difference - ones) & ~difference & high_bits) != 0;
}

// A borrow can only add false alarms, past a byte that is found anyway.
constexpr bool has_unprintable(std::uint64_t word) {
  return (((word - ones * ' ') | word) & high_bits) != 0;
}

constexpr bool is_printable(char c) {
  return static_cast<unsigned char>(c) >= ' ' && static_cast<unsigned char>(c) < 0x80;
}

// The position of the next byte that needs a look from `position` on, or the size of the text.
template <char... Marks>
std::size_t find_mark(std::string_view text, std::size_t position) {
  for (std::uint64_t word = 0; text.size() - position >= sizeof word; position += sizeof word) {
    std::memcpy(&word, text.data() + position, sizeof word);
    if (has_unprintable(word) || (has_byte(word, Marks) || ...)) break;
  }
  for (; position < text.size(); ++position) {
    if (!is_printable(text[position]) || ((text[position] == Marks) || ...)) break;
  }
  return position;
}

// The text is quoted up to the byte, which with the control characters is shown in hexadecimal.
[[noreturn]] void fail_unwritable(std::string_view text, std::size_t position) {
  constexpr std::size_t shown = 16;
  std::size_t start = position > shown ? position - shown : 0;
  while (start < position && (text[start] & 0xC0) == 0x80) ++start;
  std::string quoted = start > 0 ? "\"..." : "\"";
  for (std::size_t at = start; at <= position; ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (at == position || byte < ' ') {
      quoted += fmt::format("\\x{:02X}", byte);
    } else {
      quoted += text[at];
    }
  }
  throw error::query(error::Datamodel, "Cannot write as XML the text " + quoted +
                                           "\", whose byte " + std::to_string(position + 1) +
                                           " starts no XML character");
}

// Of the character that starts at a byte that is not printable ASCII.
std::size_t checked_length(std::string_view text, std::size_t position) {
  const std::size_t length = xml_characters::xml_char_length(text.substr(position));
  if (length == 0) fail_unwritable(text, position);
  return length;
}

bool starts_with_known_reference(std::string_view text) {
  const auto found = references::match_reference(text);
  if (!found || !found->is_legal()) return false;
  if (found->code) return true;
  const std::string_view name = text.substr(1, found->length - 2);
  return name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos";
}

bool may_end_cdata(std::string_view before, bool follows_text) {
  return before.ends_with("]]") || (follows_text && (before.empty() || before == "]"));
}

enum class context { text, attribute_value, verbatim };

struct replacement {
  std::string_view text;  // empty where the character can stay
  std::size_t length;     // of the character
};

template <context Context>
replacement replacement_at(std::string_view text, std::size_t position, bool follows_text) {
  switch (text[position]) {
    case '<': return {"&lt;", 1};
    case '"': return {"&quot;", 1};
    case '>': return {may_end_cdata(text.substr(0, position), follows_text) ? "&gt;" : "", 1};
    case '&': return {starts_with_known_reference(text.substr(position)) ? "" : "&amp;", 1};
    case '\r': return {Context == context::verbatim ? "" : "&#13;", 1};
    case '\n': return {Context == context::attribute_value ? "&#10;" : "", 1};
    case '\t': return {Context == context::attribute_value ? "&#9;" : "", 1};
    default: return {"", checked_length(text, position)};
  }
}

template <context Context, char... Marks>
void write_escaped(formatter& out, std::string_view text, bool follows_text) {
  std::size_t written = 0;
  for (std::size_t position = find_mark<Marks...>(text, 0); position < text.size();) {
    const auto [replaced, length] = replacement_at<Context>(text, position, follows_text);
    if (!replaced.empty()) {
      out.text(text.substr(written, position - written));
      out.text(replaced);
      written = position + length;
    }
    position = find_mark<Marks...>(text, position + length);
  }
  out.text(text.substr(written));
}

}  // namespace

void write_text(formatter& out, std::string_view text, bool follows_text) {
  write_escaped<context::text, '<', '&', '>'>(out, text, follows_text);
}

void write_attribute_value(formatter& out, std::string_view text) {
  write_escaped<context::attribute_value, '<', '&', '"'>(out, text, false);
}

void write_verbatim(formatter& out, std::string_view text) {
  write_escaped<context::verbatim>(out, text, false);
}

bool reads_back_unchanged(std::string_view text) {
  for (std::size_t position = find_mark<'<', '&', '"'>(text, 0); position < text.size();) {
    const auto [replaced, length] = replacement_at<context::attribute_value>(text, position, false);
    if (!replaced.empty()) return false;
    position = find_mark<'<', '&', '"'>(text, position + length);
  }
  if (text.find('&') == std::string_view::npos) return true;
  std::string stored;
  references::append_stored_form(stored, text);
  return stored == text;
}

void check_text(std::string_view text) {
  for (std::size_t position = find_mark<>(text, 0); position < text.size();
       position = find_mark<>(text, position + checked_length(text, position))) {
  }
}

}  // namespace korvu::escaping

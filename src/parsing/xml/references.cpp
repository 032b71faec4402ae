/*
 * Recognises references without expanding them and brings text into its stored form. Everything
 * rests on `match_opening`, which measures a reference up to its semicolon; `match_reference` then
 * insists on the semicolon, while `finish` also uses the bare opening to spot a reference that is
 * cut off. The joiner remembers where the ampersands of CDATA sections stand and decides about
 * them only when the text around them is known.
 */
#include "parsing/xml/references.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "parsing/xml/characters.hpp"

namespace korvu::references {
namespace {

constexpr std::uint32_t beyond_unicode = 0x110000;

// The longest start of `text`, an ampersand and on, that lacks at most the semicolon.
reference match_opening(std::string_view text) {
  if (text.starts_with("&#")) {
    const bool is_hexadecimal = text.starts_with("&#x");
    const char* digits = text.data() + (is_hexadecimal ? 3 : 2);
    // from_chars leaves the value alone when the digits overflow, so "&#99999999999;" keeps
    // beyond_unicode instead of a wrapped number.
    std::uint32_t code = beyond_unicode;
    const char* end =
        std::from_chars(digits, text.data() + text.size(), code, is_hexadecimal ? 16 : 10).ptr;
    const auto length = static_cast<std::size_t>(end - text.data());
    if (end == digits) return {length, std::nullopt};
    return {length, std::min(code, beyond_unicode)};
  }
  std::size_t length = 1;
  // The first round asks for a name start character, later ones for name characters, and a colon
  // passes anywhere. "&amp;" gives length 4, a lone "&" gives 1.
  for (auto length_of_next = xml_characters::name_start_length;;
       length_of_next = xml_characters::name_char_length) {
    const std::string_view rest = text.substr(length);
    const std::size_t step = rest.starts_with(':') ? 1 : length_of_next(rest);
    if (step == 0) return {length, std::nullopt};
    length += step;
  }
}

}  // namespace

bool reference::is_legal() const { return !code || xml_characters::is_xml_char(*code); }

std::optional<reference> match_reference(std::string_view text) {
  if (!text.starts_with('&')) return std::nullopt;
  const reference opening = match_opening(text);
  const bool is_whole = text.starts_with("&#") ? opening.code.has_value() : opening.length > 1;
  if (!is_whole || !text.substr(opening.length).starts_with(';')) return std::nullopt;
  return reference{opening.length + 1, opening.code};
}

bool starts_with_reference(std::string_view text) {
  const auto found = match_reference(text);
  return found && found->is_legal();
}

void append_stored_form(std::string& out, std::string_view text) {
  for (std::size_t start = text.find("&#"); start != text.npos; start = text.find("&#")) {
    const reference opening = match_opening(text.substr(start));
    out += text.substr(0, start + 2);
    out += std::to_string(opening.code.value_or(0));
    // The semicolon is left for the next copy. In "a&#x41;b" the opening is five long, so "a&#"
    // and "65" are written and ";b" remains, which gives "a&#65;b".
    text.remove_prefix(start + opening.length);
  }
  out += text;
}

void text_joiner::append_cdata(std::string_view text) {
  // The positions are offsets into the joined text, so they are taken before it grows.
  for (std::size_t at = text.find('&'); at != text.npos; at = text.find('&', at + 1))
    cdata_ampersands_.push_back(text_.size() + at);
  text_ += text;
}

std::string_view text_joiner::finish(bool may_continue) {
  if (cdata_ampersands_.empty()) return text_;
  std::string escaped;
  std::size_t copied = 0;
  for (const std::size_t at : cdata_ampersands_) {
    const std::string_view rest = std::string_view(text_).substr(at);
    // Looks at the joined text, so a section "&" followed by the content "amp;" is escaped to
    // "&amp;amp;". With `may_continue`, a final "&am" is escaped too, as "p;" might follow.
    if (starts_with_reference(rest) ||
        (may_continue && match_opening(rest).length == rest.size())) {
      escaped.append(text_, copied, at - copied).append("&amp;");
      copied = at + 1;
    }
  }
  if (copied != 0) text_.replace(0, copied, escaped);
  // Escaping has shifted the text, so the old offsets must not be used by a second call.
  cdata_ampersands_.clear();
  return text_;
}

void text_joiner::clear() {
  text_.clear();
  cdata_ampersands_.clear();
}

}  // namespace korvu::references

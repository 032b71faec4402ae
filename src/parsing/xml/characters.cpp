/*
 * Measures characters and names that may go beyond ASCII, with a length of 0 for no match.
 */
#include "parsing/xml/characters.hpp"

#include "foundations/names/qname_lexer.hpp"
#include "foundations/utf8.hpp"

namespace korvu::xml_characters {
namespace {

template <bool (*IsMember)(char32_t)>
std::size_t length_in_class(std::string_view text) {
  const auto character = utf8::decode(text);
  return character && IsMember(character->code) ? character->length : 0;
}

}  // namespace

std::size_t xml_char_length(std::string_view text) { return length_in_class<is_xml_char>(text); }

std::size_t name_start_length(std::string_view text) {
  // The bool becomes the length, 1 or 0, without any decoding.
  if (!text.empty() && is_ascii(text[0])) return is_ascii_name_start(text[0]);
  return length_in_class<qname_lexer::is_name_start>(text);
}

std::size_t name_char_length(std::string_view text) {
  if (!text.empty() && is_ascii(text[0])) return is_ascii_name_char(text[0]);
  return length_in_class<qname_lexer::is_name_char>(text);
}

const char* skip_unicode_ncname(const char* start) {
  const char* p = start;
  // The first character must be one that can start a name. Each view spans `lookahead` bytes from
  // p, even past the end of the name, so that many must be readable.
  for (std::size_t length = name_start_length({p, lookahead}); length != 0;
       length = name_char_length({p, lookahead}))
    p += length;
  return p;
}

}  // namespace korvu::xml_characters

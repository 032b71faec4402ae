// Which texts are XML names.
#pragma once

#include <optional>
#include <string_view>

#include "foundations/conf.hpp"

namespace korvu::qname_lexer {

// The character classes of XML 1.0, second edition, without the colon.
bool is_name_start(char32_t c);
bool is_name_char(char32_t c);

// The number of bytes of the longest NCName with which the text starts; 0 if there is none.
std::size_t ncname_length(std::string_view text,
                          character_encoding encoding = character_encoding::utf8);
bool is_ncname(std::string_view text, character_encoding encoding = character_encoding::utf8);

struct name_parts {
  std::string_view prefix;  // empty when there is none
  std::string_view local;
};

// Nothing unless the whole text is "local" or "prefix:local".
std::optional<name_parts> parse_qname(std::string_view text,
                                      character_encoding encoding = character_encoding::utf8);

}  // namespace korvu::qname_lexer

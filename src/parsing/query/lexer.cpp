/*
 * Chooses the reader of the next token by the top of the state stack, and holds the helpers for
 * nesting, keywords, gathered text and failures. A token's text and location are both cut from
 * `start_` and `cursor_`, so a helper that builds a token or an error has to run while these two
 * still bound the lexeme.
 */
#include "parsing/query/lexer.hpp"

#include <strings.h>

#include <algorithm>
#include <utility>

#include "foundations/error.hpp"
#include "foundations/utf8.hpp"
#include "foundations/whitespace.hpp"
#include "parsing/xml/characters.hpp"

namespace korvu::query_parsing {

// Locations stay offsets into the whole text, byte-order mark included.
lexer::lexer(const std::string& text, file_id file)
    : begin_(text.c_str()),
      limit_(begin_ + text.size()),
      start_(begin_ + (text.starts_with(utf8::byte_order_mark) ? utf8::byte_order_mark.size() : 0)),
      cursor_(start_),
      marker_(start_),
      file_(file) {}

token lexer::next() {
  // The start token is given out once, without reading any text. Before the first read `start_`
  // equals `cursor_`, so its location is empty.
  if (start_token_ != YYEMPTY) return plain(std::exchange(start_token_, YYEMPTY));
  // A stray "}" takes the last state away.
  switch (states_.empty() ? state::expression : states_.back()) {
    case state::expression: break;
    case state::schema: return read_schema();
    case state::opening_tag: return read_opening_tag();
    case state::closing_tag: return read_closing_tag();
    case state::text: return read_text();
    case state::attribute_text_double: return read_attribute_text('"');
    case state::attribute_text_single: return read_attribute_text('\'');
    case state::processing_instruction: return read_processing_instruction();
    case state::comment: return read_comment();
  }
  return read_expression();
}

token lexer::enter(state nested, token opener) {
  states_.push_back(nested);
  return opener;
}

token lexer::leave(token closer) {
  // Popping an empty stack is undefined, so a state must be open here; `close_brace` checks that
  // first.
  states_.pop_back();
  return closer;
}

token lexer::close_brace() {
  // A first stray "}" pops the initial state and still reaches the parser as RCURLY, after which
  // `next` reads expressions. A second one finds the stack empty and fails here.
  if (states_.empty()) fail("Unmatched end of enclosed expression");
  return leave(plain(RCURLY));
}

// The declared name is the last word before the brace.
token lexer::declaration_head(parser::token_kind_type kind) {
  // The lexeme ends with the brace, which is cut off first. If only one word is left,
  // `find_last_of` gives npos, and npos + 1 wraps to 0, so the word is taken whole.
  const std::string_view words = whitespace::remove_whitespace(lexeme_before(1));
  return enter(state::schema, with_value(kind, words.substr(words.find_last_of(" \t\n\r") + 1)));
}

token lexer::name_or_keyword(parser::token_kind_type name, keywords::readers rules) const {
  struct keyword_token {
    parser::token_kind_type kind;
    keywords::readers readers;
  };
  // In the order of keywords::words.
  static constexpr keyword_token keyword_tokens[] = {
#define KORVU_KEYWORD_TOKEN(word, kind, read_by) {kind, keywords::readers::read_by},
      KORVU_KEYWORDS(KORVU_KEYWORD_TOKEN)
#undef KORVU_KEYWORD_TOKEN
  };
  const std::string_view word = lexeme();
  // The binary search needs sorted words, and the index found also selects from `keyword_tokens`,
  // so a new keyword must take its sorted place in both.
  const auto* found = std::ranges::lower_bound(keywords::words, word);
  if (found == keywords::words.end() || *found != word) return with_value(name, word);
  const keyword_token& keyword = keyword_tokens[found - keywords::words.begin()];
  // The readers are bit sets. A keyword that shares no bit with `rules` is an ordinary name there.
  const bool is_read = (static_cast<unsigned>(keyword.readers) & static_cast<unsigned>(rules)) != 0;
  return is_read ? plain(keyword.kind) : with_value(name, word);
}

axis lexer::resolve_axis(std::string_view name) const {
  // The namespace axis cannot be written.
  static constexpr std::pair<std::string_view, axis> axes[] = {
      {"ancestor", axis::ancestor},     {"ancestor-or-self", axis::ancestor_or_self},
      {"attribute", axis::attribute},   {"child", axis::child},
      {"descendant", axis::descendant}, {"descendant-or-self", axis::descendant_or_self},
      {"parent", axis::parent},         {"self", axis::self},
  };
  for (const auto& [spelling, direction] : axes) {
    if (spelling == name) return direction;
  }
  throw error::query(error::Parsing_Error, location(), "Unkown XQuery axis " + std::string(name));
}

std::string_view lexer::checked_target(std::string_view target) const {
  // The length is tested first because `strncasecmp` looks at three bytes only: "XmL" is refused,
  // while "xml-stylesheet" passes.
  if (target.size() == 3 && strncasecmp(target.data(), "xml", 3) == 0) {
    throw error::query(error::Parsing_Error, location(),
                       "Process instruction target cannot match ['X' 'x']['M' 'm']['L' 'l']");
  }
  return target;
}

TextLiteral lexer::take_text() {
  // The text is copied into the literal before `clear` empties the joiner, and the flag falls back
  // to false for the next text.
  TextLiteral literal{std::string(text_.finish()), std::exchange(text_is_content_, false)};
  text_.clear();
  return literal;
}

void lexer::fail(std::string_view message) const {
  throw error::query(error::Lexing_Error, location(), std::string(message));
}

void lexer::take_character(std::string_view place) {
  // The view ends at `limit_`, so a character cut short by the end of the text is not read past
  // it. A character of two bytes moves the cursor by two; on failure the cursor stays.
  const std::size_t length = xml_characters::xml_char_length({start_, limit_});
  if (length == 0) fail_illegal_byte(place);
  cursor_ = start_ + length;
}

void lexer::fail_illegal_byte(std::string_view place) const {
  fail(std::string("Illegal character '") + *start_ + "' in " + std::string(place));
}

}  // namespace korvu::query_parsing

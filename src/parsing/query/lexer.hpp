// Cuts a query text into tokens.
//
// A query mixes three languages: expressions, type expressions and the XML of direct constructors.
// A stack of states says whose rules read the next token. A token that opens a nested context
// pushes a state and its closing token pops it, so the lexer needs no help from the parser.
// The rules are in expression_lexer.re and constructor_lexer.re.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/syntax/keywords.hpp"
#include "parsing/query/grammar.hh"
#include "parsing/xml/references.hpp"

namespace korvu::query_parsing {

using token = parser::symbol_type;

class lexer {
 public:
  // Tokens hold views into `text`, and the automata rely on the NUL behind it.
  lexer(const std::string& text, file_id file);

  token next();
  // Makes `next` give this token first.
  void start_with(parser::token_kind_type kind) { start_token_ = kind; }

 private:
  using enum parser::token::token_kind_type;

  enum class state : std::uint8_t {
    expression,
    schema,
    opening_tag,
    closing_tag,
    text,
    attribute_text_double,
    attribute_text_single,
    processing_instruction,
    comment,
  };

  token read_expression();
  token read_schema();
  token read_string(char quote);
  void skip_comment();

  token read_opening_tag();
  token read_closing_tag();
  token read_tag_name(std::string_view place);
  token read_attribute_text(char quote);
  token read_text();
  void read_cdata();
  token read_reference();
  token read_processing_instruction();
  token read_comment();

  token plain(parser::token_kind_type kind) const { return {kind, location()}; }
  template <typename Value>
  token with_value(parser::token_kind_type kind, Value value) const {
    return {kind, std::move(value), location()};
  }
  // The token, after entering the state or leaving the current one.
  token enter(state nested, token opener);
  token leave(token closer);
  token close_brace();
  token declaration_head(parser::token_kind_type kind);
  // The keyword that the lexeme spells, if `rules` read it as one, or else the name.
  token name_or_keyword(parser::token_kind_type name, keywords::readers rules) const;
  axis resolve_axis(std::string_view name) const;
  std::string_view checked_target(std::string_view target) const;
  // The text gathered since the last markup.
  TextLiteral take_text();

  std::string_view lexeme() const { return {start_, cursor_}; }
  // The lexeme without its last `count` bytes.
  std::string_view lexeme_before(std::size_t count) const { return {start_, cursor_ - count}; }
  finfo location() const { return {file_, start_ - begin_, cursor_ - begin_}; }
  [[noreturn]] void fail(std::string_view message) const;
  [[noreturn]] void fail_illegal_byte(std::string_view place) const;
  // Passes over the XML character that starts the lexeme, or fails where none does.
  void take_character(std::string_view place);

  const char* begin_;
  const char* limit_;
  const char* start_;   // of the lexeme
  const char* cursor_;  // its end
  const char* marker_;  // the end of the longest match so far
  file_id file_;
  parser::token_kind_type start_token_ = YYEMPTY;
  std::vector<state> states_{state::expression};

  references::text_joiner text_;
  bool text_is_content_ = false;
};

inline token yylex(lexer& source) { return source.next(); }

}  // namespace korvu::query_parsing

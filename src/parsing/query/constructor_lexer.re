// The tokens of direct constructors: tags, attribute values, content, comments and instructions.
//
// Character data makes no token. It is gathered, and travels with the markup that ends it.
#include "foundations/names/qname_lexer.hpp"
#include "foundations/whitespace.hpp"
#include "parsing/query/lexer.hpp"

/*!include:re2c "lexer_interface.re" */
/*!re2c
  // Runs of printable ASCII are passed over here. Which other bytes start an XML character is for
  // the document reader's class to say, so that constructors and documents agree.
  printable = [\x20-\x7E];
  ordinary = printable \ [&<\]{}"'];
*/

namespace korvu::query_parsing {

token lexer::read_opening_tag() {
  start_ = cursor_;
  /*!re2c
    white+      { return plain(S); }
    "="         { return plain(EQUALS); }
    ["]         { states_.push_back(state::attribute_text_double); return next(); }
    [']         { states_.push_back(state::attribute_text_single); return next(); }
    white* "/>" { return leave(plain(REMPTYELEMENT)); }
    white* ">"  { states_.back() = state::text; return plain(ROPENINGTAG); }
    $           { fail("Opening tag not terminated"); }
    *           { return read_tag_name("opening tag"); }
  */
}

token lexer::read_closing_tag() {
  start_ = cursor_;
  /*!re2c
    white* ">" { return leave(plain(RCLOSINGTAG)); }
    $          { fail("Closing tag not terminated"); }
    *          { return read_tag_name("closing tag"); }
  */
}

// Unlike the names of expressions, those of tags may use all the letters of XML.
token lexer::read_tag_name(std::string_view place) {
  const std::size_t prefix = qname_lexer::ncname_length({start_, limit_});
  if (prefix == 0) fail_illegal_byte(place);
  cursor_ = start_ + prefix;
  if (*cursor_ == ':') {
    if (const std::size_t local = qname_lexer::ncname_length({cursor_ + 1, limit_})) {
      cursor_ += 1 + local;
    }
  }
  return with_value(QNAME, lexeme());
}

token lexer::read_attribute_text(char quote) {
  for (;;) {
    start_ = cursor_;
    /*!re2c
      ordinary+ | "]" { text_.append_content(lexeme()); continue; }
      "{{" | "}}"     { text_.append_content(lexeme_before(1)); continue; }
      ["'] {
        if (*start_ == quote) return leave(with_value(ATTRIBUTETEXT, take_text()));
        text_.append_content(lexeme());
        continue;
      }
      "{" { return enter(state::expression, with_value(ATTRIBUTETEXTLCURLY, take_text())); }
      "&" { return read_reference(); }
      "}" { fail("Use of the '}' character should be escaped in attribute content"); }
      "<" { fail("Use of the '<' character not allowed in attribute content"); }
      $   { fail("Attribute content not terminated"); }
      *   { take_character("attribute content"); text_.append_content(lexeme()); continue; }
    */
  }
}

token lexer::read_text() {
  for (;;) {
    start_ = cursor_;
    /*!re2c
      ordinary+ | [\]"'] { text_.append_content(lexeme()); continue; }
      "{{" | "}}"        { text_.append_content(lexeme_before(1)); continue; }
      "<![CDATA["        { read_cdata(); continue; }

      "{"    { return enter(state::expression, with_value(TEXTLCURLY, take_text())); }
      "<!--" { return enter(state::comment, with_value(TEXTLOPENINGCOMMENT, take_text())); }
      "</" {
        states_.back() = state::closing_tag;
        return with_value(TEXTLCLOSINGTAG, take_text());
      }
      "<" {
        const std::size_t length =
            *cursor_ == '?' ? qname_lexer::ncname_length({cursor_ + 1, limit_}) : 0;
        if (length == 0) return enter(state::opening_tag, with_value(TEXTLOPENINGTAG, take_text()));
        cursor_ += 1 + length;
        text_and_markup opener{take_text(), std::string(checked_target(lexeme().substr(2)))};
        return enter(state::processing_instruction, with_value(TEXTOPENINGPI, std::move(opener)));
      }
      "&" { return read_reference(); }

      "]]>" { fail("Use of the ']]>' sequence of characters is not allowed in element content"); }
      "}"   { fail("Use of the '}' character should be escaped in element content"); }
      $     { fail("Element text not terminated"); }
      *     { take_character("XML content"); text_.append_content(lexeme()); continue; }
    */
  }
}

void lexer::read_cdata() {
  text_is_content_ = true;
  for (const char* content = cursor_;;) {
    start_ = cursor_;
    /*!re2c
      "]]>"     { return text_.append_cdata({content, start_}); }
      printable { continue; }
      $         { fail("CDATA section not terminated"); }
      *         { take_character("CDATA section"); continue; }
    */
  }
}

// The white space on either side of a reference is content.
token lexer::read_reference() {
  const auto reference = references::match_reference({start_, limit_});
  if (!reference) fail("The use of '&' is not allowed as stand-alone character");
  cursor_ = start_ + reference->length;
  if (!reference->is_legal()) fail(references::illegal_reference_message);

  text_and_markup value{take_text(), {}};
  references::append_stored_form(value.markup, lexeme());
  value.before.is_content = text_is_content_ = true;
  return with_value(TEXTREFERENCE, std::move(value));
}

token lexer::read_processing_instruction() {
  // The target is a whole name: white space or the closer follows it.
  if (!whitespace::white(*cursor_) && !std::string_view(cursor_, limit_).starts_with("?>") &&
      cursor_ != limit_) {
    start_ = cursor_++;
    fail_illegal_byte("PI");
  }
  for (const char* content = cursor_;;) {
    start_ = cursor_;
    /*!re2c
      "?>"      { return leave(with_value(TEXTCLOSINGPI, std::string_view(content, start_))); }
      printable { continue; }
      $         { fail("Processing instruction not terminated"); }
      *         { take_character("PI"); continue; }
    */
  }
}

token lexer::read_comment() {
  for (const char* content = cursor_;;) {
    start_ = cursor_;
    /*!re2c
      "-->" { return leave(with_value(TEXTRCLOSINGCOMMENT, std::string_view(content, start_))); }
      "--"      { fail("'--' not allowed in comments"); }
      printable { continue; }
      $         { fail("XML comment not terminated"); }
      *         { take_character("Comment"); continue; }
    */
  }
}

}  // namespace korvu::query_parsing

// The tokens of expressions, declarations and type expressions.
//
// The longest match wins, and among equals the first rule. That alone makes "format" a name,
// "if(" a function call, "2*3" a wildcard between two numbers and "a<b" the start of a tag. A
// keyword of one word is read as a name, and then looked up in foundations/syntax/keywords.hpp.
#include <cstring>

#include "foundations/values/bounded_int.hpp"
#include "foundations/values/lexical_forms.hpp"
#include "parsing/query/lexer.hpp"

/*!include:re2c "lexer_interface.re" */
/*!re2c
  gap = white+;
  ncname = [A-Za-z_] [A-Za-z_0-9.\xB7-]*;
  qname = ncname ":" ncname;
  name = ncname | qname;
  digits = [0-9]+;
  decimal = digits "." [0-9]* | "." digits;
  line_comment = "#" [^\n]* "\n"?;  // its line feed is no white space before an asterisk
*/

namespace korvu::query_parsing {

token lexer::read_expression() {
  for (;;) {
    start_ = cursor_;
    /*!re2c
      gap | line_comment { continue; }
      "{--"              { skip_comment(); continue; }
      "--}"              { fail("Unmatched end of comment"); }

      "-"     { return plain(MINUS); }
      "+"     { return plain(PLUS); }
      gap "*" { return plain(MULT); }
      "*"     { return plain(STAR); }
      "<" gap { return plain(LT); }
      ">"     { return plain(GT); }
      "<="    { return plain(LTEQUALS); }
      ">="    { return plain(GTEQUALS); }
      "<<"    { return plain(PRECEDES); }
      ">>"    { return plain(FOLLOWS); }
      "="     { return plain(EQUALS); }
      "!="    { return plain(NOTEQUALS); }
      "|"     { return plain(BAR); }
      "<:"    { return plain(LTCOLON); }
      "/\\"   { return plain(BACKSLASHSLASH); }
      "/"     { return plain(SLASH); }
      "//"    { return plain(SLASHSLASH); }
      "."     { return plain(DOT); }
      ".."    { return plain(DOTDOT); }
      "@"     { return plain(ATSIGN); }
      "$"     { return plain(DOLLAR); }
      ":"     { return plain(COLON); }
      ":="    { return plain(COLONEQUALS); }
      ","     { return plain(COMMA); }
      ";"     { return plain(SEMICOLON); }
      "?"     { return plain(QUESTION); }
      "("     { return plain(LPAR); }
      ")"     { return plain(RPAR); }
      "["     { return plain(LBRACK); }
      "]"     { return plain(RBRACK); }
      "{"     { return enter(state::expression, plain(LCURLY)); }
      "}"     { return close_brace(); }
      "<"     { return enter(state::opening_tag, plain(LOPENINGTAG)); }
      "<!--"  { return enter(state::comment, plain(LOPENINGCOMMENT)); }
      "<?" ncname {
        return enter(state::processing_instruction,
                     with_value(OPENINGPI, checked_target(lexeme().substr(2))));
      }

      "order" gap "by"                { return plain(ORDERBY); }
      "sort" gap "by"                 { return plain(SORTBY); }
      "stable" white* "sort" gap "by" { return plain(STABLESORTBY); }
      "empty" gap "greatest"          { return plain(EMPTYGREATEST); }
      "empty" gap "least"             { return plain(EMPTYLEAST); }

      "instance" gap "of"            { return plain(INSTANCEOF); }
      "assert" gap "as"              { return plain(ASSERTAS); }
      "cast" gap "as"                { return plain(CASTAS); }
      "treat" gap "as"               { return plain(TREATAS); }
      "validate" gap "as"            { return plain(VALIDATEAS); }
      "element" gap "of" gap "type"  { return plain(ELEMENTOF); }
      "document" gap "of" gap "type" { return plain(DOCUMENTOF); }

      "comment" white* "("                { return plain(COMMENTLPAR); }
      "text" white* "("                   { return plain(TEXTLPAR); }
      "node" white* "("                   { return plain(NODELPAR); }
      "processing-instruction" white* "(" { return plain(PROCESSINGINSTRUCTIONLPAR); }

      "as" gap "last"  { return plain(ASLAST); }
      "as" gap "first" { return plain(ASFIRST); }

      "declare" gap "namespace"                 { return plain(DECLARENAMESPACE); }
      "default" gap "element"                   { return plain(DEFAULTELEMENT); }
      "default" gap "function"                  { return plain(DEFAULTFUNCTION); }
      "import" gap "schema"                     { return plain(IMPORTSCHEMA); }
      "define" gap "key"                        { return plain(DEFINEKEY); }
      "define" gap "global" gap "$"             { return plain(DEFINEGLOBAL); }
      "define" gap "function"                   { return plain(DEFINEFUNCTION); }
      "define" gap "function" gap "signature"   { return plain(DEFINESIGNATURE); }
      "define" gap "type" gap name gap "{"      { return declaration_head(DEFINETYPE); }
      "define" gap "element" gap name gap "{"   { return declaration_head(DEFINEELEMENT); }
      "define" gap "attribute" gap name gap "{" { return declaration_head(DEFINEATTRIBUTE); }

      ncname "::" { return with_value(AXIS, resolve_axis(lexeme_before(2))); }
      name "("    { return with_value(FUNCTIONNAMELPAR, lexeme_before(1)); }
      ncname      { return name_or_keyword(NCNAME, keywords::readers::expressions); }
      ":" ncname  { return with_value(NCNAME, lexeme().substr(1)); }
      qname       { return with_value(QNAME, lexeme()); }

      digits  { return with_value(INT, bounded_int::int_of_string(lexeme())); }
      decimal { return with_value(DECIMAL, decimal::of_string(lexeme())); }
      (digits | decimal) [eE] [+-]? digits {
        return with_value(DOUBLE, datatypes::parse_double(lexeme()).value());
      }
      ["'] { return read_string(*start_); }

      $ { return plain(END_OF_INPUT); }
      * { fail("Illegal character in expression"); }
    */
  }
}

token lexer::read_schema() {
  for (;;) {
    start_ = cursor_;
    /*!re2c
      gap | line_comment { continue; }
      "{--"              { skip_comment(); continue; }

      "{"  { return enter(state::schema, plain(LCURLY)); }
      "}"  { return close_brace(); }
      ":=" { return leave(plain(COLONEQUALS)); }
      "|"  { return plain(BAR); }
      ","  { return plain(COMMA); }
      "&"  { return plain(AMPERSAND); }
      "*"  { return plain(STAR); }
      "+"  { return plain(PLUS); }
      "?"  { return plain(QUESTION); }
      "("  { return plain(LPAR); }
      ")"  { return plain(RPAR); }

      ":" ncname  { return with_value(QNAME, lexeme().substr(1)); }
      name        { return name_or_keyword(QNAME, keywords::readers::types); }

      $ { return plain(END_OF_INPUT); }
      * { fail("Illegal character in schema declaration"); }
    */
  }
}

// A doubled quote stands for one. Nothing else is escaped.
token lexer::read_string(char quote) {
  std::string text;
  for (;;) {
    const auto* end = static_cast<const char*>(std::memchr(cursor_, quote, limit_ - cursor_));
    if (!end) {
      start_ = cursor_ = limit_;
      fail("String not terminated");
    }
    text.append(cursor_, end);
    cursor_ = end + 1;
    if (*cursor_ != quote) return with_value(STRING, std::move(text));
    text += *cursor_++;
  }
}

void lexer::skip_comment() {
  for (std::size_t depth = 1; depth != 0;) {
    start_ = cursor_;
    /*!re2c
      "{--" { ++depth; continue; }
      "--}" { --depth; continue; }
      $     { fail("Comment not terminated"); }
      *     { continue; }
    */
  }
}

}  // namespace korvu::query_parsing

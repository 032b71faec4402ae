// The tokens of expressions, declarations and type expressions.
//
// The longest match wins, and among equals the first rule. That alone makes "format" a name,
// "if(" a function call, "2*3" a wildcard between two numbers and "a<b" the start of a tag.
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

      "or"        { return plain(OR); }
      "and"       { return plain(AND); }
      "div"       { return plain(DIV); }
      "idiv"      { return plain(IDIV); }
      "mod"       { return plain(MOD); }
      "to"        { return plain(TO); }
      "intersect" { return plain(INTERSECT); }
      "union"     { return plain(UNION); }
      "except"    { return plain(EXCEPT); }
      "eq"        { return plain(EQ); }
      "ne"        { return plain(NE); }
      "lt"        { return plain(LTOP); }
      "gt"        { return plain(GTOP); }
      "le"        { return plain(LTE); }
      "ge"        { return plain(GTE); }
      "is"        { return plain(IS); }
      "isnot"     { return plain(ISNOT); }

      "for"        { return plain(FOR); }
      "let"        { return plain(LET); }
      "as"         { return plain(AS); }
      "at"         { return plain(AT); }
      "in"         { return plain(IN); }
      "where"      { return plain(WHERE); }
      "return"     { return plain(RETURN); }
      "some"       { return plain(SOME); }
      "every"      { return plain(EVERY); }
      "satisfies"  { return plain(SATISFIES); }
      "if"         { return plain(IF); }
      "then"       { return plain(THEN); }
      "else"       { return plain(ELSE); }
      "end"        { return plain(END); }
      "typeswitch" { return plain(TYPESWITCH); }
      "case"       { return plain(CASE); }
      "default"    { return plain(DEFAULT); }

      "stable"                        { return plain(STABLE); }
      "order" gap "by"                { return plain(ORDERBY); }
      "sort" gap "by"                 { return plain(SORTBY); }
      "stable" white* "sort" gap "by" { return plain(STABLESORTBY); }
      "ascending"                     { return plain(ASCENDING); }
      "descending"                    { return plain(DESCENDING); }
      "empty" gap "greatest"          { return plain(EMPTYGREATEST); }
      "empty" gap "least"             { return plain(EMPTYLEAST); }

      "instance" gap "of"            { return plain(INSTANCEOF); }
      "assert" gap "as"              { return plain(ASSERTAS); }
      "cast" gap "as"                { return plain(CASTAS); }
      "treat" gap "as"               { return plain(TREATAS); }
      "validate" gap "as"            { return plain(VALIDATEAS); }
      "element"                      { return plain(ELEMENT); }
      "element" gap "of" gap "type"  { return plain(ELEMENTOF); }
      "attribute"                    { return plain(ATTRIBUTE); }
      "document"                     { return plain(DOCUMENT); }
      "document" gap "of" gap "type" { return plain(DOCUMENTOF); }
      "type"                         { return plain(TYPE); }
      "node"                         { return plain(NODE); }
      "item"                         { return plain(ITEM); }
      "atomic"                       { return plain(ATOMIC); }
      "numeric"                      { return plain(NUMERIC); }
      "text"                         { return plain(TEXTNODE); }
      "empty"                        { return plain(EMPTY); }

      "comment" white* "("                { return plain(COMMENTLPAR); }
      "text" white* "("                   { return plain(TEXTLPAR); }
      "node" white* "("                   { return plain(NODELPAR); }
      "processing-instruction" white* "(" { return plain(PROCESSINGINSTRUCTIONLPAR); }

      "update"         { return plain(UPDATE); }
      "insert"         { return plain(INSERT); }
      "delete"         { return plain(DELETE); }
      "into"           { return plain(INTO); }
      "as" gap "last"  { return plain(ASLAST); }
      "as" gap "first" { return plain(ASFIRST); }
      "after"          { return plain(AFTER); }
      "before"         { return plain(BEFORE); }

      "namespace"                               { return plain(NAMESPACE); }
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
      ncname      { return with_value(NCNAME, lexeme()); }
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

      "document"  { return plain(DOCUMENT); }
      "element"   { return plain(ELEMENT); }
      "attribute" { return plain(ATTRIBUTE); }
      "type"      { return plain(TYPE); }
      "none"      { return plain(NONE); }
      "text"      { return plain(TEXTNODE); }
      ":" ncname  { return with_value(QNAME, lexeme().substr(1)); }
      name        { return with_value(QNAME, lexeme()); }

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

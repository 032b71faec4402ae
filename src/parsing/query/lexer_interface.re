// How the generated automata read the text of a `lexer`, and the classes that they share.
/*!re2c
  re2c:api = custom;
  re2c:api:style = free-form;
  re2c:define:YYCTYPE = "unsigned char";
  re2c:define:YYPEEK = "static_cast<unsigned char>(*cursor_)";
  re2c:define:YYSKIP = "++cursor_;";
  re2c:define:YYBACKUP = "marker_ = cursor_;";
  re2c:define:YYRESTORE = "cursor_ = marker_;";
  re2c:define:YYLESSTHAN = "cursor_ >= limit_";
  re2c:yyfill:enable = 0;
  re2c:eof = 0;

  white = [ \t\n\r];
*/

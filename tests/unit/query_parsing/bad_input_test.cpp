/*
 * Feeds malformed queries to the parser and checks the message together with the piece of text
 * that the error points to. Tables of cases run through one helper, which fails when a query is
 * accepted. Further tests cut a valid query at each byte, read queries from files, and compare
 * which characters the query and document parsers accept. The last ones use very large or deep
 * inputs, where the concern is running time and stack use.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "foundations/syntax/print_surface.hpp"
#include "parsing/query/parseutil.hpp"
#include "parsing/xml/parse_xml.hpp"
#include "support/failures.hpp"

namespace korvu::test {
namespace {

using namespace parseutil;
using testing::AnyOf;
using testing::StartsWith;

// The location is given as the text it covers, which is easier to read than offsets. An empty one
// means that the error lies at a point without any text, such as the end of the query. Views,
// unlike C strings, can also hold a zero byte.
struct bad_query {
  std::string_view text;
  std::string_view failure;
  std::string_view located_at;
};

void expect_failure(const bad_query& query) {
  try {
    parseStringFXQuery(query.text);
    // This records the failure without throwing, so the remaining rows of the table still run.
    ADD_FAILURE() << "accepted: " << query.text;
  } catch (const error::query& failure) {
    EXPECT_EQ(failure.what(), query.failure) << query.text;
    EXPECT_EQ(failure.location().extract(query.text), query.located_at) << query.text;
  }
}

std::string repeated(std::string_view piece, int count) {
  std::string text;
  while (count-- > 0) text += piece;
  return text;
}

TEST(BadQueries, ASyntaxErrorIsLocatedAtTheTokenThatDoesNotFit) {
  // The second column is the token as the lexer cuts it, which can differ from what a reader
  // expects: "*:b" fails at ":b", and "define function" is one token. An empty token means that
  // the query ended too early.
  for (const auto& [text, token] : std::initializer_list<std::pair<const char*, const char*>>{
           {"2*3", "*"},
           {"a<b", "<"},
           {"f (x)", "("},
           {"if(x) then 1 else 2", "then"},
           {"*:b", ":b"},
           {"$for", "for"},
           {"1 'a''b'", "'a''b'"},
           {"1;;2", ";"},
           {"a/", ""},
           {"1 }", "}"},
           {"element a { }", "}"},
           {"<a b ='1'/>", " "},
           {"1; define function f() { 1 }", "define function"},
           {"define function f() { 1, 2 }", ","},
           {"define function signature f() as item", "item"},
           {"define type t { text", ""},
       }) {
    expect_failure({text, "Parsing_Error: Parse error in XQuery string", token});
  }
}

TEST(BadQueries, OtherErrorsSayWhatIsWrong) {
  // The explicit length in the row with a zero byte keeps that byte in the query, since a view
  // made from the bare literal would stop before it. For repeated attributes the one reported is
  // y, although x is repeated too, and the location runs from the first y to the end of the last.
  for (const bad_query& query : std::initializer_list<bad_query>{
           {"namespace::x", "Parsing_Error: Unkown XQuery axis namespace", "namespace::"},
           {"1 instance of integer", "Parsing_Error: Built-in type: integer not found", "integer"},
           {"<r><a:b></b></r>", "Parsing_Error: Opening tag: a:b and closing tag: b mismatched",
            "<a:b></b>"},
           {"<a x='' y='' x='' y=''/>", "Parsing_Error: Opening tag contains duplicate attribute y",
            " y='' x='' y=''"},
           {"<a><?XmL ?></a>",
            "Parsing_Error: Process instruction target cannot match ['X' 'x']['M' 'm']['L' 'l']",
            "<?XmL"},
           {std::string_view("1\0", 2), "Lexing_Error: Illegal character in expression",
            std::string_view("\0", 1)},
           {"define type t { 1 }", "Lexing_Error: Illegal character in schema declaration", "1"},
           {"1 --}", "Lexing_Error: Unmatched end of comment", "--}"},
           {"{-- {-- --}", "Lexing_Error: Comment not terminated", ""},
           {"'a''", "Lexing_Error: String not terminated", ""},
           {"<a></ a>", "Lexing_Error: Illegal character ' ' in closing tag", " "},
           {"<a><?></a>", "Lexing_Error: Illegal character '?' in opening tag", "?"},
           {"<a><?t#ail x?></a>", "Lexing_Error: Illegal character '#' in PI", "#"},
           {"<?p+x?>", "Lexing_Error: Illegal character '+' in PI", "+"},
           {"<a>\xC0\xAF</a>", "Lexing_Error: Illegal character '\xC0' in XML content", "\xC0"},
           {"<a b='\xE9'/>", "Lexing_Error: Illegal character '\xE9' in attribute content", "\xE9"},
           {"<a>&#xG;</a>", "Lexing_Error: The use of '&' is not allowed as stand-alone character",
            "&"},
           {"<a>&#0;</a>", "Lexing_Error: Character reference to an illegal XML character", "&#0;"},
           {"<a>}</a>",
            "Lexing_Error: Use of the '}' character should be escaped in element content", "}"},
           {"<a>x]]></a>",
            "Lexing_Error: Use of the ']]>' sequence of characters is not allowed in element "
            "content",
            "]]>"},
           {"<!-- a --->", "Lexing_Error: '--' not allowed in comments", "--"},
       }) {
    expect_failure(query);
  }
  EXPECT_EQ(failure_of([] { parseStringFXQuery("1073741824"); }),
            "Wrong_Args: int value: 1073741824 is out of bounds");
}

TEST(BadQueries, AQueryCutAtAnyByteFails) {
  // The outer parentheses close with the last byte, so no shorter prefix can be a complete query.
  // The cuts fall inside entities, strings, comments and CDATA, and also between the two bytes of
  // the accented letter.
  const std::string_view whole = "(<a b='&lt;{\"s\"}'>é<![CDATA[x]]><?p q?><!--c-->{{</a>{-- --})";
  // Sizes start at 1, so the empty query is not covered here.
  for (std::size_t size = 1; size < whole.size(); ++size) {
    EXPECT_THROW(parseStringFXQuery(whole.substr(0, size)), error::query) << size;
  }
  EXPECT_NO_THROW(parseStringFXQuery(whole));
}

TEST(BadQueries, AFileIsNamedInItsErrors) {
  const std::string name = testing::TempDir() + "two_numbers.xq";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is parsed.
  std::ofstream(name) << "1 2";
  EXPECT_EQ(failure_of([&] { parseFXQueryExpr(name); }),
            "Parsing_Error: Parse error in XQuery file " + name);
  // With the file gone the same name must give a system error instead of a parse error, and so
  // must a directory, which exists but cannot be read as a query.
  std::remove(name.c_str());
  EXPECT_THROW(parseFXQuery(name), error::system);
  EXPECT_THROW(parseFXQuery(testing::TempDir()), error::system);
}

TEST(BadQueries, ConstructorsAndDocumentsRefuseTheSameCharacters) {
  const std::string_view characters[] = {
      "\t",
      "\r",
      "\x7F",
      "\xC2\x80",
      "\xED\x9F\xBF",
      "\xEE\x80\x80",
      "\xEF\xBF\xBD",
      "\xF0\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
      "\x01",
      "\x1F",
      "\xC0\xAF",
      "\xC1\xBF",
      "\xE0\x9F\xBF",
      "\xED\xA0\x80",
      "\xEF\xBF\xBE",
      "\xEF\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\x80",
  };
  const std::pair<std::string_view, std::string_view> places[] = {
      {"<a>", "</a>"},       {"<a b='", "'/>"},           {"<a><!--", "--></a>"},
      {"<a><?p ", "?></a>"}, {"<a><![CDATA[", "]]></a>"},
  };
  for (const std::string_view character : characters) {
    for (const auto& [before, after] : places) {
      const std::string text = std::string(before).append(character).append(after);
      // Only acceptance is compared, so the two parsers may word their errors differently as long
      // as both refuse or both accept.
      EXPECT_EQ(failure_of([&] { parseStringFXQuery(text); }) == "no error",
                failure_of([&] { parseXMLString(text); }) == "no error")
          << text;
    }
  }
}

// Anything quadratic would take minutes here.
TEST(LargeQueries, LongListsAreLinear) {
  constexpr int count = 100'000;
  std::string attributes;
  for (int number = 0; number < count; ++number)
    attributes += " a" + std::to_string(number) + "=''";
  const query_module module =
      parseStringFXQuery(repeated("1,", count) + "<e" + attributes + ">" + repeated("&lt;", count) +
                         "</e>," + repeated(" ", 10 * count) + repeated("let $x := 1 ", count) +
                         "return 1" + repeated(";1", count));
  // The commas, the element and the long chain of lets all belong to the first statement. Each of
  // the 100,000 pieces ";1" adds one more, hence count + 1.
  EXPECT_EQ(module.statements.size(), count + 1);
}

TEST(LargeQueries, DeepNestingParsesAndPrintsOrFailsCleanly) {
  constexpr int depth = 100'000;
  // The pairs nest in different ways: parentheses and elements wrap the 1, the minus signs and
  // steps lean to the right, and "+1" builds a tree that leans to the left.
  for (const auto& [opening, closing] : std::initializer_list<std::pair<const char*, const char*>>{
           {"(", ")"}, {"-", ""}, {"a/", ""}, {"", "+1"}, {"<a>", "</a>"}, {"<a b='{", "}'/>"}}) {
    // Parsing stands outside the check below, so it has to succeed at this depth. Only printing
    // may give up, and then with a system error, not a crash.
    const expr_ptr tree =
        parseStringFXQueryExpr(repeated(opening, depth) + "1" + repeated(closing, depth));
    EXPECT_THAT(failure_of([&] { bprintf(print::print_expr, tree); }),
                AnyOf("no error", StartsWith("System_Error")));
  }
}

}  // namespace
}  // namespace korvu::test

/*
 * Holds the printer to the parser: text printed from a tree must parse back to the same tree. Some
 * tests compare the printed text character by character, which pins parentheses, spacing and line
 * breaks. The others let query_generator write random queries, then parse each one, print it at
 * two margins, parse that text again and compare the shapes by meaning. The generator starts from
 * a fixed seed, so a failure comes back on the next run.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <random>
#include <span>

#include "foundations/conf.hpp"
#include "foundations/syntax/keywords.hpp"
#include "foundations/syntax/print_surface.hpp"
#include "parsing/query/parseutil.hpp"
#include "shape.hpp"

namespace korvu::test {
namespace {

using parseutil::parse_update;
using parseutil::parseStringFXQueryExpr;

std::string printed(std::string_view query) {
  return bprintf(print::print_expr, parseStringFXQueryExpr(query));
}

TEST(PrintedQueries, TheseComeBackAsWritten) {
  // The queries carry just the parentheses they need: without them a - (b - c) would group from
  // the left. The blank in { --1} matters too, because {-- opens a comment. Number literals keep
  // their kind, so 1.0, 1e0 and 0.1e0 stay distinct.
  for (const std::string_view query : {
           "a - (b - c) - d * e",
           "(a = b) < c",
           "a + (b | c)",
           "a = (b | c) + d",
           "for $a in x, $b at $i in y let $c := z return (a << b) or c",
           "(a/b)/c[(1, 2)]/(/d)/(ancestor::e)[1]",
           "f(*/@*, child::*, a/*: b, :for:*, :text, $:if, $item, (1, (2, 3)))",
           "f(\"a\"\"b\", 1.0, 0.1234567890123456789012, 1e0, 0.1e0)",
           "processing-instruction(\"t\")/comment()",
           "cast as node {-- --} (text { --1})",
           "assert as (element :item* <: item*)",
           "element :for {1, 2}",
           "<a b=\"{{x{1, 2}{3}\" c='\"'>{{&lt; <?p  q?><b/><![CDATA[<&lt;]]></a>",
       }) {
    EXPECT_EQ(printed(query), query);
  }
}

TEST(PrintedQueries, APrologComesBackAsWritten) {
  const std::string prolog =
      "declare namespace my = \"urn:my\"\n"
      "default element namespace = \"urn:\"\"d\"\n"
      "default function namespace = \"urn:f\"\n"
      "import schema \"a.xsd\"\n"
      "import schema namespace :in = \"b.xsd\"\n"
      "import schema default element namespace = \"c.xsd\"\n"
      "define type t {element :text {xsd:string}, attribute :none?}\n"
      "define element e {type t}\n"
      "define global $:for { 5, 6 }\n"
      "define key \"k\" { $:for } { @id }\n"
      "define function my:f($n as xsd:integer, $m as item*) as element e* { $m }\n"
      "define function g() { 1 }\n"
      "define function signature h(xsd:string, type t?) as (empty)\n"
      "define function signature (div )(numeric, numeric) as (numeric)\n\n";
  // The 1 adds a statement, which print_prolog leaves out.
  EXPECT_EQ(bprintf(print::print_prolog, parseutil::parseStringFXQuery(prolog + "1")), prolog);
}

TEST(PrintedQueries, ANameThatIsAKeywordReadsBackAsAName) {
  // The leading colon marks the word as a name. The word is tried as an element step, an attribute
  // step, and an element and attribute type; doubled braces in the format string come out as
  // single ones.
  for (const std::string_view word : keywords::words) {
    const std::string name = ":" + std::string(word);
    const std::string path = fmt::format("a/{0}/@{0}", name);
    EXPECT_EQ(printed(path), path);
    const std::string type =
        fmt::format("define type t {{element {0} {{attribute {0}}}}}\n\n", name);
    EXPECT_EQ(bprintf(print::print_prolog, parseutil::parseStringFXQuery(type)), type);
  }
}

TEST(PrintedQueries, OnlyWhatMeansNothingIsDropped) {
  // The parentheses around a - b go because minus groups from the left, those around c * d because
  // the product binds tighter, and child is the default axis. print_expr also drops the outer
  // parentheses of a sequence, whereas print_expr_body keeps them and ends the line.
  EXPECT_EQ(printed("(((a - b)) - (c * d), child::e)"), "a - b - c * d, e");
  EXPECT_EQ(printed("<a> <b> </b> { 1 } </a>"), "<a><b></b>{1}</a>");
  EXPECT_EQ(bprintf(print::print_expr_body, parseStringFXQueryExpr("(1, 2)")), "(1, 2)\n");
}

TEST(PrintedQueries, LongLinesBreakAtClausesAndTagsButNotInText) {
  // Seventy characters make the constructor too long for one line. A break between <r> and <s>
  // adds white space that parsing drops, but a break beside the x's would become part of the text,
  // so that line is left over ninety columns wide.
  const std::string text(70, 'x');
  EXPECT_EQ(printed("for $a in b, $c in d where e return <r><s>" + text + "<t>{1}</t></s></r>"),
            "for $a in b,\n"
            "    $c in d\n"
            "where e\n"
            "return\n"
            "  <r>\n"
            "    <s>" +
                text +
                "<t>{1}</t></s>\n"
                "  </r>");
}

TEST(PrintedQueries, PreservedWhiteSpaceIsNeitherDroppedNorAdded) {
  const std::string query = "<a> " + std::string("<b>\n</b><cccccccccccccccccccccccccccccccccc/>") +
                            "<dddddddddddddddddddddddddddddddddddddddddddddd/></a>";
  // With this setting white space between tags is content, so both parsing and printing must run
  // under it. The setting is shared by the whole process and is switched back before the check, or
  // later tests would see it.
  conf::settings().xquery_whitespace_on = true;
  const std::string result = printed(query);
  conf::settings().xquery_whitespace_on = false;
  EXPECT_EQ(result, query);
}

// Makes random queries by filling the holes of patterns: E is an expression, which is put in
// parentheses, O an operator, N a name, T a sequence type, C content and U a simple update.
class query_generator {
 public:
  // Copies the pattern and replaces a percent sign and the letter after it. Holes are filled one
  // level below the pattern that has them: expand("%E", 3) fills E at depth 2, whose own holes are
  // filled at depth 1. A pattern must not end in a percent sign, since the next character is read
  // without a test.
  std::string expand(std::string_view pattern, int depth) {
    std::string text;
    for (std::size_t index = 0; index < pattern.size(); ++index) {
      if (pattern[index] == '%') {
        text += fill(pattern[++index], depth - 1);
      } else {
        text += pattern[index];
      }
    }
    return text;
  }

 private:
  using choices = std::initializer_list<std::string_view>;

  std::string one_of(choices patterns, int depth) {
    // An entry listed twice is drawn twice as often. The list must not be empty, because its size
    // is the divisor.
    return expand(patterns.begin()[random_() % patterns.size()], depth);
  }

  // clang-format off
  std::string fill(char hole, int depth) {
    switch (hole) {
      // The parentheses let an expression stand in any operand place whatever its precedence. At
      // depth zero a leaf is forced, which ends the recursion; above that one draw in five stops
      // early.
      case 'E': return '(' + (depth <= 0 || random_() % 5 == 0 ? leaf() : compound(depth)) + ')';
      case 'O': return one_of({"or", "and", "<<", "=", "isnot", "<", "ge", "to", "+", "-", "*", "mod",
                               "union", "|", "|", "except"}, 0);
      case 'N': return one_of({"a", "p:for", ":for", ":text", ":item", ":cast", ":stable", ":empty",
                               ":comment", ":of", ":order", ":instance", "a--"}, 0);
      // Depth 0 is enough here because the one hole in these patterns is N, and names have no
      // holes.
      case 'T': return one_of({"item", "node", "text", "empty", "node*", "xs:int+", "element",
                               "element %N", "attribute %N?", "type %N", "document of type %N"}, 0);
      case 'U': return one_of({"delete %E", "insert %E as last into %E", "insert %E after %E"}, depth);
      default:
        if (depth <= 0) return one_of({"", " ", "x", "{{}}", "&#32;", "<![CDATA[ ]]>"}, 0);
        // The last pattern splits a CDATA section so that the characters ]]> end up in the text:
        // the first section ends with ]] and the second begins with >.
        return one_of({"%C%C", "%C%C", "{%E}", "{%E, %E}", "<b>%C</b>", "<b c='{%E}'/>", " &lt;\n",
                       "<?p q?>", "<!--c-->", "<![CDATA[&lt;&]]]]><![CDATA[>{]]>"}, depth);
    }
  }

  std::string leaf() {
    // The empty entry yields (), the empty sequence, once the caller has added its parentheses.
    return one_of({"%N", "$%N", "*", "*", "*: :for", ":in:*", "@%N", "parent::*", "/", ".", "..", "",
                   "1", "2.", "0.0000000000000000000001", "0.1e0", "1e999", "'\"'", "node()",
                   "processing-instruction('\"')", "<?p?>", "assert as (%T /\\ %T)"}, 0);
  }

  std::string compound(int depth) {
    // One draw in three is a binary operator, so that operators meet often enough to try their
    // precedences against each other. The {----} in the patterns below is an empty comment that
    // keeps a type word such as text from standing right before a parenthesis.
    if (random_() % 3 == 0) return expand("%E %O %E", depth);
    return one_of({
        "%E, %E", "-%E", "--%E", "+%E", "%E instance of %T", "%E sort by (%E descending, %E)",
        "%E/%E", "%E//%E", "/%E", "//%E", "%E[%E]", "*[%E][%E]", "f(%E, %E)",
        "if (%E) then %E else %E", "some $%N as %T in %E, $%N in %E satisfies %E",
        "for $%N at $%N in %E, $%N as %T in %E return %E",
        "let $%N := %E where %E stable order by %E empty least return %E",
        "typeswitch (%E) case $%N as %T return %E case %T return %E default return %E",
        "cast as %T {----} (%E)", "validate as %T {----} (%E)",
        "element %N {%E}", "element %N {%E, %E}", "attribute %N {%E}", "element {%E} {%E, %E}",
        "text {%E}", "<a>%C</a>", "<a b='\"{%E, %E}{%E}&lt;' c=\"}}'\">%C%C</a>"}, depth);
  }
  // clang-format on

  std::mt19937 random_{2002};
};

// A narrow margin makes nearly every hint and every box start a line.
std::string print_with_margin(int margin, formatter::printer print) {
  return print_to_string([&](formatter& out) {
    out.set_margin(margin);
    // The limit on indentation follows the margin: 4 for a margin of 14, and 68 for 78. Margins
    // must therefore be larger than 10.
    out.set_max_indent(margin - 10);
    out.text("\n");
    print(out);
  });
}

// Parse and print come in as arguments so that expressions and updates share the loop. It returns
// void because the ASSERT macros leave the function at the first failure.
template <typename Parser, typename Printer>
void expect_round_trips(std::string_view pattern, int count, Parser parse, Printer print) {
  query_generator generator;
  // Depths run from 3 to 7 in turn, mixing small queries with deeply nested ones.
  for (int round = 0; round < count; ++round) {
    const std::string query = generator.expand(pattern, 3 + round % 5);
    const auto tree = parse(query);
    for (const int margin : {14, 78}) {
      const std::string text = print_with_margin(margin, with(print, tree));
      SCOPED_TRACE(testing::Message() << query << "\nprinted as" << text);
      // Declared outside the macro, where the comparison can still see it, and without the const
      // that decltype takes over from tree.
      std::remove_const_t<decltype(tree)> again;
      ASSERT_NO_THROW(again = parse(text));
      // Shapes are compared by meaning because the printer may drop redundant parentheses and
      // white space at the edges of content.
      ASSERT_EQ(shape_of(again, showing::meaning), shape_of(tree, showing::meaning));
    }
  }
}

TEST(PrintedQueries, RandomExpressionsParseBack) {
  expect_round_trips("%E", 4000, parseStringFXQueryExpr, print::print_expr_body);
}

TEST(PrintedQueries, RandomUpdatesParseBack) {
  // The conditional and the loop are given as fixed outer patterns, since the U hole itself yields
  // just simple updates.
  for (const std::string_view pattern :
       {"%U", "update if (%E) then () else %U", "update for $%N in %E order by %E %U %U"}) {
    expect_round_trips(pattern, 200, parse_update, print::print_update_body);
  }
}

}  // namespace
}  // namespace korvu::test

/*
 * Pins the trees that the parser builds for single expressions and updates. A case pairs query
 * text with the string that shape_of makes of the parsed tree, so grouping shows as nested
 * parentheses and a regression reads as a plain text difference. The table checks use EXPECT, so a
 * failing row does not stop the rows after it. The attribute tests go one step further and pass
 * the attributes of a parsed element through get_ns_attributes, which splits namespace
 * declarations from ordinary attributes.
 */
#include <gtest/gtest.h>

#include "foundations/syntax/constructor_attributes.hpp"
#include "parsing/query/parseutil.hpp"
#include "shape.hpp"
#include "support/failures.hpp"

namespace korvu::test {
namespace {

using parseutil::parseStringFXQueryExpr;
using table = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// The array behind the braced list lives until the end of the calling statement, so passing the
// table by value copies no cases.
void expect_shapes(table cases) {
  for (const auto& [query, shape] : cases) {
    EXPECT_EQ(shape_of(parseStringFXQueryExpr(query)), shape) << query;
  }
}

// An operator printed further inside binds more tightly. In the first row the product is grouped
// first, and then + and - are taken from the left. Equality is looser than the order comparisons,
// union is looser than except, and a sign covers a whole path but not a union.
TEST(Expressions, OperatorsGroupByPrecedenceAndToTheLeft) {
  expect_shapes({
      {"1 + 2 * 3 - 4", "(- (+ 1 (* 2 3)) 4)"},
      {"a or b and c << d", "(or a (and b (<< c d)))"},
      {"a = b < c != d", "(!= (= a (< b c)) d)"},
      {"a >> b isnot c ge d to e", "(>> a (isnot b (ge c (to d e))))"},
      {"a idiv b union c except d mod e", "(mod (idiv a (union b (except c d))) e)"},
      {"-a/b union +c", "(union (- (/ a b)) (+ c))"},
      {"a + b instance of item+ to c", "(to (instance (+ a b) [item+]) c)"},
      {"a instance of item * b", "(* (instance a [item]) b)"},
      {"a or b stablesort by (c descending, d empty least)",
       "(sort (or a b) (stable c:down d:least))"},
  });
}

// What stands to the left of the bar may be a whole comparison, so a = b | c gives (| (= a b) c).
// To the right it takes little: in a | b + c the bar ends at b, and intersect is the one operator
// here that still wins the right operand. Node order with << stays outside the bar on both counts.
TEST(Expressions, TheBarIsLooseToItsLeftAndTightToItsRight) {
  expect_shapes({
      {"a = b | c", "(| (= a b) c)"},
      {"a intersect b | c", "(| (intersect a b) c)"},
      {"a << b | c", "(<< a (| b c))"},
      {"a | b + c", "(+ (| a b) c)"},
      {"a | b union c", "(union (| a b) c)"},
      {"a | b intersect c", "(| a (intersect b c))"},
      {"if (a) then b else c | d", "(| (if a b c) d)"},
  });
}

// A branch closed by a following keyword can hold a full expression, as b or c does before else.
// The last branch has no such end, so it takes d = e and leaves "or f" to the enclosing
// expression. In the same way a trailing sort by applies to the whole for expression, not to its
// return value.
TEST(Expressions, ALastOperandTakesComparisonsButNotLogic) {
  expect_shapes({
      {"if (a) then b or c else d = e or f", "(or (if a (or b c) (= d e)) f)"},
      {"some $x as node in a, $y in b satisfies c and d",
       "(and (some (in x [node] a) (in y b) c) d)"},
      {"for $x in a return b + 1 sort by (c)", "(sort (flwr (clauses (for x a)) (+ b 1)) (by c))"},
      {"typeswitch (a) case $x as text return b or c case item * return d default $y return e or f",
       "(or (typeswitch a (case x [text] (or b c)) (case [item*] d) (case y e)) f)"},
      {"for $a at $i in A, $b as item? in B let $c := C, $d := D for $e in E where w "
       "stable order by k descending empty least, l return r",
       "(flwr (clauses (for a i A) (for b [item?] B) (let c C) (let d D) (for e E) w "
       "(stable k:down:least l)) r)"},
  });
}

// Paths nest to the right, and a slash with no step after it is the root. A leading colon makes a
// keyword usable as a name, so :for is printed as for. A double too large to represent becomes
// infinity instead of an error.
TEST(Expressions, PathsAndPrimaries) {
  expect_shapes({
      {"/a//b/c", "(/ root (// a (/ b c)))"},
      {"/ + 1", "(+ root 1)"},
      {"ancestor::a[1][2]/@*/..[.]", "(/ (step ancestor::a 1 2) (/ attribute::*:* (filter .. .)))"},
      {"f(*:*,*: b, p:*, :for, $item, $:let)", "(call f *:* *:b p:* for $item $let)"},
      {"(text (), processing-instruction('t'), (), (1), if(2))",
       "(seq text() pi(\"t\") (seq) (seq 1) (call if 2))"},
      {"(007, 1., .5, 1.5e3, 1e999, 'it''s', \"a\"\"\n\")",
       "(seq 7 decimal:1000000000000.0e-12 decimal:500000000000.0e-12 double:1500 double:inf "
       "\"it's\" \"a\"\n\")"},
      {"validate as type T* (cast as xs:int (treat as element of type xs:int (e)))",
       "(validate [type T*] (cast [xsd:int] (treat [element of type xsd:int] e)))"},
      {"assert as (document of type p:T /\\ attribute a?)",
       "(intersects [document of type p:T] [attribute a?])"},
      {"a/# the line feed does not make this a multiplication\n*", "(/ a *:*)"},
      {"{-- a {-- b --} c --} format # for\n", "format"},
  });
}

// Neighbouring pieces that are not text get an empty text between them, and so do the two ends:
// <a>{1, 2}</a > holds '' (seq 1 2) ''. References count as pieces and are rewritten in decimal,
// so &#x41; becomes &#65;. Computed constructors get no such padding.
TEST(Constructors, TextPrecedesEveryPieceOfContent) {
  expect_shapes({
      {"<a>{1, 2}</a >", "(element a '' (seq 1 2) '')"},
      {"<é>x<p:b />{{y}}<?t d?><!--c-->]</é>",
       "(element é 'x' (element p:b) '{y}' (pi t ' d') '' (comment 'c') ']')"},
      {"<a>&#x41;&lt;</a>", "(element a '' '&#65;' '' '&lt;' '')"},
      {"element a {1, attribute {b} {text {2}}}", "(element a 1 (attribute-named b (text 2)))"},
  });
}

// Items of an enclosed list are spliced into the attribute content, so {1, 2} leaves no seq. The
// '' after them is what tells {3}{4} from {3, 4}. No '' follows an enclosed value that ends the
// attribute.
TEST(Constructors, AnEmptyTextEndsAnEnclosedAttributeValue) {
  expect_shapes({
      {"<e a='' p:a=\"'\"/>", "(element e (attribute a '') (attribute p:a '''))"},
      {"<e a='x{1, 2}y{3}{4}'/>", "(element e (attribute a 'x' 1 2 '' 'y' 3 '' 4))"},
      {"<e a='{1}&#x41;{{'/>", "(element e (attribute a 1 '' '' '&#65;' '{'))"},
  });
}

// An exclamation mark in the shape means white space that counts as content. The blank before </a>
// in the first row touches no reference and stays unmarked.
TEST(Constructors, WhiteSpaceBesideAReferenceOrInCdataIsContent) {
  expect_shapes({
      {"<a> &lt; &gt; <b> </b> </a>",
       "(element a ' '! '&lt;' ' '! '&gt;' ' '! (element b ' ') ' ')"},
      {"<a><![CDATA[ ]]>{1} </a>", "(element a ' '! (seq 1) ' ')"},
  });
}

// An ampersand from CDATA is stored as &amp;, so the characters &lt; inside a section stay four
// characters and do not turn into a reference. The second row shows that text after the section
// cannot complete one either.
TEST(Constructors, CdataKeepsItsMeaning) {
  expect_shapes({
      {"<a>x<![CDATA[<{&lt; & ]]]>z</a>", "(element a 'x<{&amp;lt; & ]z')"},
      {"<a><![CDATA[&]]>lt;</a>", "(element a '&amp;lt;')"},
  });
}

// The text must be a direct element constructor, because the pointer from as is dereferenced
// without a test.
constructor_attributes split(std::string_view element) {
  return get_ns_attributes(parseStringFXQueryExpr(element)->as<Element>()->attributes);
}

TEST(ConstructorAttributes, DeclarationsAreSetApart) {
  // Just xmlns and the xmlns: prefix declare namespaces; xmlnsx and p:xmlns merely look alike. An
  // enclosed string literal is accepted as a constant URI.
  const auto [bindings, ordinary] = split("<e xmlns='' xmlnsx='1' p:xmlns='2' xmlns:p='{\"u\"}'/>");
  const std::vector<namespace_binding> expected = {{DefaultElementPrefix, namespace_uri()},
                                                   {namespace_prefix("p"), namespace_uri("u")}};
  EXPECT_EQ(bindings, expected);
  // This has to be an ASSERT because the next check indexes the second attribute.
  ASSERT_EQ(ordinary.size(), 2);
  EXPECT_EQ(shape_of(ordinary[1]), "(attribute p:xmlns '2')");
}

TEST(ConstructorAttributes, ADeclarationIsOneConstantUri) {
  EXPECT_EQ(failure_of([] { split("<e xmlns='a b'/>"); }),
            "Mapping_Failure: Namespace attribute xmlns does not contain URI");
  EXPECT_EQ(failure_of([] { split("<e xmlns='{$u}'/>"); }),
            "Internal_Error: complex expression in attribute");
  EXPECT_EQ(failure_of([] { split("<e xmlns='u{1}'/>"); }),
            "Internal_Error: many expressions in attribute");
}

// Shapes put the inserted content before the target. A semicolon and white space may follow an
// update, and when two updates are written side by side the result holds the first.
TEST(Updates, Shapes) {
  for (const auto& [query, shape] : table{
           {"insert a as first into b", "(first a b)"},
           {"update if (c) then () else insert a before b", "(update-if c () (before a b))"},
           {"update for $x in e where w delete a insert 1 as last into b",
            "(update (clauses (for x e) w) (delete a) (last 1 b))"},
           {"delete a; \f", "(delete a)"},
           {"delete a delete b", "(delete a)"},
       }) {
    EXPECT_EQ(shape_of(parseutil::parse_update(query)), shape) << query;
  }
}

}  // namespace
}  // namespace korvu::test

// The core form of every construct, with the numbers of its fresh variables.
#include <gmock/gmock.h>

#include <initializer_list>
#include <utility>

#include "support/core_text.hpp"
#include "support/failures.hpp"

namespace korvu {
namespace {

using std::string;
using test::core_of;
using test::normalized;
using test::one_line;

// Each row holds a query and the printed core form of its first statement. Only that statement is
// compared, so a query that needs declarations can put them before it.
void expect_forms(std::initializer_list<std::pair<string, string>> rows) {
  for (const auto& [query, form] : rows) {
    // The lambda below captures this plain reference, because not every compiler lets a lambda
    // capture a structured binding.
    const string& text = query;
    const auto print_first_statement = [&] {
      const cstatement first = normalized(text).module.statements.at(0);
      // An update has a printer of its own; any other statement is printed as the expression it
      // holds.
      const auto* change = std::get_if<cupdate>(&first.desc);
      return change ? one_line(with(print::print_cupdate, *change))
                    : one_line(get_cexpression_from_cstatement(first));
    };
    // Parsing, normalizing and printing all happen inside the call, so the fresh variables of each
    // row count from 1 whatever ran before.
    EXPECT_EQ(test::counting_from_one(print_first_statement), form) << query;
  }
}

// The form of an operand that must have a given type: its data is cast if it is untyped and passed
// on unchanged otherwise. The last two arguments are the fresh variables of those branches, named
// by the caller because their numbers depend on the order of drawing.
string converted(const string& operand, const string& type, const string& untyped,
                 const string& other) {
  return "(typeswitch(fn:data((" + operand + "))) case " + untyped +
         " as xsd:untyped return cast as " + type + " (" + untyped + ") default " + other +
         " return " + other + " )";
}

// The data of an operand, bound to a variable whose type allows at most one atomic value.
string atomized(const string& variable, const string& operand) {
  return "let " + variable + " as atomic? := (fn:data((" + operand + "))) return " + variable;
}

string ordered(const string& nodes) { return "kvu:distinct-docorder((" + nodes + "))"; }

// Evaluates the input once, counts it for last(), then runs the body for each item with its
// position. The position variable is a parameter because reverse axes bind a fresh one here and
// compute $kvu:position from it.
string context_loop(const string& input, const string& position, const string& body) {
  return "let $kvu:sequence := (" + input +
         ") return let $kvu:last := (fn:count(($kvu:sequence))) return for $kvu:dot at " +
         position + " in ($kvu:sequence) return " + body;
}

// A step sorts its left side before the loop and the whole result after it. Nested paths therefore
// nest their sorts as well.
string path(const string& left, const string& right) {
  return ordered(context_loop(ordered(left), "$kvu:position", right));
}

// The type of the predicate decides its meaning. An integer is compared with the position, another
// number is rounded first, and anything else is taken as a boolean. With $p at 2.4, fn:round gives
// 2, so the second item is kept.
const string keep_if_p =
    "if (typeswitch($p) case $1 as xsd:integer return op:equal(($kvu:position), ($1)) "
    "case $2 as numeric return op:equal((cast as xsd:double ($kvu:position)), "
    "(fn:round((cast as xsd:double ($2))))) default $3 return fn:boolean(($3)) ) "
    "then ($kvu:dot) else (())";

// The numbers record the order of the draws. Arithmetic draws the variables of both conversions
// first, 1 to 4, and the two that hold the results last, 5 and 6. A value comparison such as le
// draws the holders first, as 1 and 2. A number missing from a form, like 1 in the unary minus,
// was drawn without being shown.
TEST(CoreForms, Operators) {
  // In a general comparison such as $a > $b each untyped item is converted by the type of the item
  // it meets: to a string against a string or another untyped item, to a double against a number.
  // It holds as soon as one pair of items satisfies it.
  expect_forms({
      {"$a + $b", "let $5 := " + converted("$a", "xsd:double", "$1", "$2") +
                      " return let $6 := " + converted("$b", "xsd:double", "$3", "$4") +
                      " return op:numeric-add(($5), ($6))"},
      {"$a idiv $b", "let $5 := " + converted("$a", "xsd:integer", "$1", "$2") +
                         " return let $6 := " + converted("$b", "xsd:integer", "$3", "$4") +
                         " return op:numeric-idivide(($5), ($6))"},
      {"-$a", "let $4 := " + converted("$a", "xsd:double", "$2", "$3") +
                  " return op:numeric-unary-minus(($4))"},
      {"$a le $b", "let $1 := " + converted("$a", "xsd:string", "$3", "$6") + " return let $2 := " +
                       converted("$b", "xsd:string", "$4", "$5") + " return op:le(($1), ($2))"},
      {"$a > $b",
       "some $3 in fn:data(($a)) satisfies fn:boolean((some $5 in fn:data(($b)) satisfies "
       "fn:boolean(("
       "let $1 := (typeswitch($3) case $4 as xsd:untyped return typeswitch($5) "
       "case xsd:untyped return cast as xsd:string ($4) case xsd:string return cast as xsd:string "
       "($4) "
       "case numeric return cast as xsd:double ($4) default return $4 default return $3 ) return "
       "let $2 := (typeswitch($5) case $6 as xsd:untyped return typeswitch($3) "
       "case xsd:untyped return cast as xsd:string ($6) case xsd:string return cast as xsd:string "
       "($6) "
       "case numeric return cast as xsd:double ($6) default return $5 default return $5 ) return "
       "op:gt(($1), ($2))))))"},
      {"$a isnot $b",
       "fn:not((typeswitch($a) case $1 as empty return () default $2 return typeswitch($b) "
       "case $1 as empty return () default $3 return op:node-equal(($2), ($3)) ))"},
      {"$a or $b", "op:or((fn:boolean(($a))), (fn:boolean(($b))))"},
      {"$a | $b", "op:union(($a), ($b))"},
  });
}

// On a reverse axis the loop runs in document order while positions count from the far end, so the
// position is last - ($4 - 1). With three ancestors, the first in the loop gets 3 - 0 = 3 and the
// last, the nearest one, gets 3 - 2 = 1.
TEST(CoreForms, PathsAndPredicates) {
  expect_forms({
      {"$a/@b", path("$a", "attribute::b")},
      {"$a//..", path("$a", path("descendant-or-self::node()", "parent::node()"))},
      {"$a[$p]", context_loop("$a", "$kvu:position", keep_if_p)},
      {"a[$p]", context_loop(ordered("child::a"), "$kvu:position", keep_if_p)},
      {"ancestor::a[$p]", context_loop(ordered("ancestor::a"), "$4",
                                       "let $kvu:position := (op:integer-subtract(($kvu:last), "
                                       "(op:integer-subtract(($4), (1))))) return " +
                                           keep_if_p)},
  });
}

// Some calls vanish during normalization: position(), last() and context-item() become the
// variables of the context loop, concat() becomes an empty string, and op:concatenate becomes a
// plain sequence. Others gain arguments: name() takes the context item, and concat with a single
// argument gets an empty string in front.
TEST(CoreForms, Calls) {
  expect_forms({
      {"fn:remove($a, $b), name()",
       "let $1 := ($a) return let $2 := (fn:data(($b))) return fn:remove(($1), ($2)), "
       "let $4 := ($kvu:dot) return fn:name(($4))"},
      {"concat($a)",
       "let $1 := (fn:data((\"\"))) return let $2 := (fn:data(($a))) return fn:concat(($1), ($2))"},
      {"concat(), position(), last(), context-item(), error(), not($a)",
       "\"\", $kvu:position, $kvu:last, $kvu:dot, xf:error(()), fn:not((fn:boolean(($a))))"},
      {"document($a), kvu:keyref('k', $a), op:concatenate(1, 2)",
       "fn:document(($a)), kvu:key-ref(k,$a), 1, 2"},
      {"xs:int($a)", "let $1 := (" + atomized("$2", "$a") + ") return cast as xsd:int ($1)"},
  });
}

// An element draws one number and shows none, and a cast shows the next two.
TEST(CoreForms, BindingsAndTheOrderOfTheirDraws) {
  const auto cast = [](const string& outer, const string& inner) {
    return "let " + outer + " := (" + atomized(inner, "$a") + ") return cast as xsd:int (" + outer +
           ")";
  };
  // The gaps show which parts are mapped first. In the row with every, the cast shows 3 and 4, so
  // both elements inside had already drawn 1 and 2, although they come later in the text. With
  // order by, the last key is the innermost sort, so the first key is applied last and decides the
  // final order.
  expect_forms({
      {"for $x in xs:int($a) let $y as item := <e/> where <e/> return xs:int($a)",
       "for $x in (" + cast("$2", "$3") +
           ") return let $y as item := (element e {}) return "
           "if (fn:boolean((element e {}))) then (" +
           cast("$5", "$6") + ") else (())"},
      {"every $x in xs:int($a), $y in <e/> satisfies <e/>",
       "every $x in " + cast("$3", "$4") +
           " satisfies fn:boolean((every $y in element e {} "
           "satisfies fn:boolean((element e {}))))"},
      {"element {xs:int($a)} {<e/>}", "element {" + cast("$3", "$4") + "} {element e {}}"},
      {"for $x at $i in $a let $x := 1 where $c order by $x descending, $i return $x",
       "for-tuple $1 in ({-- 1 in --} ({-- 1 in --} (for $x at $i in ($a) return let $x := (1) "
       "return "
       "if (fn:boolean(($c))) then ([i : $i, x : $x]) else ([])) sort by (" +
           atomized("$2", "($1#i)") + " ascending empty greatest)) sort by (" +
           atomized("$3", "($1#x)") + " descending empty greatest)) return ($1#x)"},
      {"$a stable sort by (b empty least)",
       "for-tuple $1 in ({-- 1 in --} (for $kvu:dot in ($a) return [kvu:dot : $kvu:dot]) stable "
       "sort by (" +
           atomized("$2", "let $kvu:dot := (($1#kvu:dot)) return child::b") +
           " ascending empty least)) return ($1#kvu:dot)"},
      {"$a instance of node+",
       "typeswitch($a) case node+ return fn:true() default return fn:false() "},
  });
}

// White space between the parts of an element is dropped, while the space in the attribute value
// is kept as text. In element content an empty text node is put between neighbouring parts, so 2
// and 3 do not stand side by side.
TEST(CoreForms, Constructors) {
  expect_forms({
      {"<a b=' {1}'> {2} {3} <!--c--><?p d?></a>",
       "element a {attribute b {text { \" \" }, 1}, 2, text { \"\" }, 3, text { \"\" }, <!--c-->, "
       "text { \"\" }, <?p d?>}"},
      {"document {text {'a'}}", "document { text { \"a\" } }"},
  });
}

// An updating loop first gathers its bindings as tuples and then applies the update to each of
// them, reading $x as a field of the tuple.
TEST(CoreForms, Updates) {
  expect_forms({
      {"insert $a as last into $b", "insert $a as last into $b"},
      {"update if ($c) then delete $a else ()", "update if ($c) then delete $a else ()"},
      {"update for $x in $a where $c delete $x",
       "update for-tuple $kvu:dot in (for $x in ($a) return if (fn:boolean(($c))) then ([x : $x]) "
       "else (())) return delete ($kvu:dot#x)"},
      // Inside the path, $kvu:dot is no longer the tuple.
      {"update for $x in $a delete $b/$x",
       "update for-tuple $kvu:dot in (for $x in ($a) return [x : $x]) return delete "
       "let $x := (($kvu:dot#x)) return " +
           path("$b", "$x")},
  });
}

TEST(Modules, DrawForStatementsThenKeysThenGlobalsThenFunctions) {
  const string draws = test::counting_from_one([] {
    // The text puts the global first and the statement last, so the expected order cannot come
    // from merely following the text.
    const core_module module =
        normalized(
            "define global $g { count(1) } define key 'k' {count(2)} {count(3)} "
            "define function f() { 4 } count(5)")
            .module;
    return one_line(get_cexpression_from_cstatement(module.statements[0])) + "; " +
           one_line(module.keys[0].nodes) + "; " + one_line(module.keys[0].value) + "; " +
           one_line(module.variables[0].value) + "; " +
           one_line(std::get<CDefinedFunction>(module.functions[0].body).body);
  });
  // The dot before each number stands for the dollar sign, which is an anchor in a regular
  // expression. The leading numbers 1, 3, 5, 7 and 9 rise in the order in which the parts were
  // normalized.
  EXPECT_THAT(draws,
              testing::MatchesRegex("let .1 .*; let .3 .*; let .5 .*; let .7 .*; let .9 .*"));
}

TEST(Modules, LeaveTheContextThatTheyExtendAsItWas) {
  const char* declarations = "define element kept { text } define function kept() { 1 }";
  const context_prolog extended = normalized(declarations);
  const expr_ptr call = parseutil::parseStringFXQueryExpr("kept() instance of element kept");
  // The extended context knows both declarations. The two checks after it use the shared prelude,
  // which must still know neither of them.
  EXPECT_TRUE(mapping::map_expr(extended.namespaces, extended.typing, call));
  EXPECT_THAT(test::failure_of([] { core_of("kept()"); }), testing::HasSubstr("undefined"));
  EXPECT_THAT(test::failure_of([] { core_of("1 instance of element kept"); }),
              testing::HasSubstr("Unknown element"));
}

TEST(Origins, AreTheOutermostSurfaceExpression) {
  // The comparison is between pointers: the origin must be this very tree, outer parentheses
  // included, not the literal inside them.
  const expr_ptr source = parseutil::parseStringFXQueryExpr("((1))");
  EXPECT_EQ(mapping::map_expr(test::prelude().namespaces, test::prelude().typing, source)->origin,
            source);
}

TEST(Predicates, AreSearchedForAVariableThroughPlainFormsOnly) {
  // The search goes through conditionals and calls but not into an element constructor. A false
  // answer therefore does not prove that the variable is absent, as the second case shows.
  EXPECT_TRUE(mapping::var_in_predicate(kvu_last(), core_of("if (1) then 2 else count(last())")));
  EXPECT_FALSE(mapping::var_in_predicate(kvu_last(), core_of("<a>{last()}</a>")));
}

}  // namespace
}  // namespace korvu

// The forms that the optimiser arrives at without static types. That they give the same answers is
// tested from outside, in cases/optimizer.
#include "normalization/optimizer/optimizer.hpp"

#include <gmock/gmock.h>

#include <initializer_list>
#include <utility>

#include "support/core_text.hpp"

namespace korvu {
namespace {

using std::string;

string optimized(const string& query) {
  return test::counting_from_one([&] {
    const context_prolog mapped = test::normalized(query);
    optimizer rewriter;
    const core_module module = rewriter.main_toplevel_simplify(mapped.typing, mapped.module);
    return test::one_line(rewriter.main_simplify(
        mapped.typing, get_cexpression_from_cstatement(module.statements[0])));
  });
}

// The optimised form, and that form optimised once more.
std::pair<string, string> optimized_twice(const string& query) {
  const string both = test::counting_from_one([&] {
    const context_prolog mapped = test::normalized(query);
    optimizer rewriter;
    const core_module module = rewriter.main_toplevel_simplify(mapped.typing, mapped.module);
    const cexpr_ptr once = rewriter.main_simplify(
        mapped.typing, get_cexpression_from_cstatement(module.statements[0]));
    return test::one_line(once) + "\n" +
           test::one_line(rewriter.main_simplify(mapped.typing, once));
  });
  const std::size_t end = both.find('\n');
  return {both.substr(0, end), both.substr(end + 1)};
}

std::size_t sorts_in(const string& query) {
  const string text = optimized(query);
  std::size_t count = 0;
  for (auto at = text.find("docorder"); at != string::npos; at = text.find("docorder", at + 1))
    ++count;
  return count;
}

TEST(Optimizer, DropsAndInlinesBindings) {
  for (const auto& [query, form] : std::initializer_list<std::pair<string, string>>{
           {"let $x := error() return 1", "1"},
           {"let $x := <a><b/></a> let $y := ($x, $x) let $z := ($y, $y) return 1", "1"},
           {"let $x := 1 let $x := ($x, 2) return ($x, 3)", "1, 2, 3"},
           {"let $x := <a/> return if ($c) then $x else 2",
            "if (fn:boolean(($c))) then (element a {}) else (2)"},
           {"let $x := $g for $y at $i in $s return $x", "for $y in ($s) return $g"},
           {"let $x := 1 return error($x)", "xf:error(1)"},
           {"let $x := document('missing')/a return 1",
            "let $x := (kvu:distinct-docorder((for $kvu:dot in (fn:document((\"missing\"))) "
            "return child::a))) return 1"},
           {"remove(document('a'), count(document('b')))",
            "fn:remove((fn:document((\"a\"))), (fn:data((fn:count((fn:document((\"b\"))))))))"},
           {"$s/a/b",
            "kvu:distinct-docorder((for $kvu:dot in ($s) return "
            "for $kvu:dot in (child::a) return child::b))"},
       }) {
    EXPECT_EQ(optimized(query), form) << query;
  }
}

TEST(Optimizer, LeavesOtherBindingsAlone) {
  for (const string query : {
           "let $x := 1 return ($x, $x)",
           "let $x as item := 1 return 2",
           "let $kvu:dot := $g return a",
           "let $x := (1, 2) return some $y in $s satisfies $x",
           "let $x := $y for $y in $s return $x",
           "error(let $x := 1 return 2)",
           // A load places its document in document order, whether or not it is read.
           "let $x := kvu:document-sax('missing') return 1",
       }) {
    EXPECT_EQ(optimized(query), test::one_line(test::core_of(query)));
  }
}

TEST(Optimizer, RemovesOnlyTheSortsThatAnEnclosingOneRepeats) {
  for (const auto& [query, sorts] : std::initializer_list<std::pair<string, std::size_t>>{
           {"$s//a/b/..", 1},
           {"$s/(a/b, if ($c) then c/d else kvu:docorder(e))", 1},
           {"$s/a[1]", 2},
           {"$s/a[1][2]/b", 3},
           {"$s/a[b/c]", 3},
           {"$s/<e/>", 2},
           {"kvu:docorder($s/a)", 2},
           {"for $x in $s/a order by 1 return $x", 1},
           // One parent for many children: the next step must not run for each of them.
           {"($s/a/..)/b", 2},
       }) {
    EXPECT_EQ(sorts_in(query), sorts) << query;
  }
}

// The passes stop once the last one can have left nothing to do, so what they give must be a form
// that another round would leave as it is.
TEST(Optimizer, StopsAtAFormThatItWouldLeaveAsItIs) {
  for (const string query : {
           // Values that move where the order of their items no longer matters.
           "let $x := for $a in $s//a return $a/b return count($x/c)",
           "let $x := (let $y := $s//a return $y/b) return $x/c",
           "let $x := $s/a let $y := $x/b return for $z in $y return $z/c",
           // Values that move out of error(), and into it.
           "let $x := error(let $y := $s/a return $y/b) return $x",
           "let $x := $s/a/b return error($x)",
           // Values held back by an effect between their let and their use.
           "let $x := <a/> let $y := <b/> return ($y, $x)",
           "let $a := kvu:print-string('a') let $b := kvu:print-string('b') return ($a, $b)",
           "let $x := $s/a let $p := kvu:print-string('p') let $y := ($x, 1) return ($p, $y)",
           // Lets that become unused, or used once, when others go.
           "let $x := 1 let $y := ($x, $x) return 2",
           "let $x := $s let $y := $x let $z := $y return for $i in $z return $i/a",
           "for $i at $p in $s return let $q := $p return $i",
       }) {
    const auto [once, twice] = optimized_twice(query);
    EXPECT_EQ(twice, once) << query;
  }
}

TEST(Optimizer, TakesWideFlwrsInFewPasses) {
  string query = "let $a0 := 0 ";
  for (int i = 1; i <= 1000; ++i) {
    const string previous = "$a" + std::to_string(i - 1);
    query +=
        "let $a" + std::to_string(i) + " := (" + previous + (i > 500 ? ", " + previous : "") + ") ";
  }
  EXPECT_EQ(optimized(query + "return $a500"), "0");
}

}  // namespace
}  // namespace korvu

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

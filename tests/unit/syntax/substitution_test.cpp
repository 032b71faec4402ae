/*
 * Checks the walk over the children of core expressions and the variable handling that depends on
 * scopes. A child is reported together with the variables bound around it, and counting, finding
 * free variables and substitution must all respect those bindings. Queries are written as text,
 * normalized by `core_of`, and compared as one line or by pointer where sharing matters.
 */
#include "foundations/syntax/substitution.hpp"

#include <gmock/gmock.h>

#include "foundations/syntax/traversal.hpp"
#include "support/core_text.hpp"

namespace korvu {
namespace {

using test::core_of;
using test::one_line;

uqname named(const char* local) { return {{}, local}; }

TEST(Traversal, VisitsChildrenInTheOrderOfEvaluationWithTheirScopes) {
  std::string seen;
  // Writes each child followed by `x` or `i` if that variable is bound in it and `*` if it is
  // evaluated repeatedly. The loop body `2` thus becomes `2xi*`, while its input `1` stays bare
  // because the loop variables are not in scope there.
  const auto note = [&](const cexpr_ptr& child, const child_scope& scope) {
    seen += one_line(child) + (scope.binds(named("x")) ? "x" : "") +
            (scope.binds(named("i")) ? "i" : "") + (scope.repeats ? "*" : "") + ' ';
  };
  for_each_child(*core_of("for $x at $i in 1 return 2"), note);
  for_each_child(*core_of("let $x := 3 return 4"), note);
  for_each_child(*core_of("typeswitch (5) case $x as node return 6 default return 7"), note);
  for_each_child(*core_of("element {8} {9}"), note);
  EXPECT_EQ(seen, "1 2xi* 3 4x 5 6x 7 8 9 ");
}

TEST(Traversal, RebuildsOnlyWhatChanges) {
  const cexpr_ptr pair = core_of("1, 2");
  pair->annotation = fmkmodel(TextModel{});
  // This compares pointers: when no child changes, the very same node must come back, not an equal
  // copy.
  EXPECT_EQ(map_children(pair, [](const cexpr_ptr& child, const child_scope&) { return child; }),
            pair);

  // Replacing the second child builds a new node that takes over annotation and origin. The old
  // node must still print `1, 2`, since other expressions may share it.
  const cexpr_ptr changed = map_children(pair, [&](const cexpr_ptr& child, const child_scope&) {
    return child == pair->as<CSequence>()->second ? core_of("3") : child;
  });
  EXPECT_EQ(one_line(changed), "1, 3");
  EXPECT_EQ(changed->annotation, pair->annotation);
  EXPECT_EQ(changed->origin, pair->origin);
  EXPECT_EQ(one_line(pair), "1, 2");
}

TEST(Variables, AreCountedWhereTheyAreFree) {
  // A binder's own input lies outside its scope. In the first row the leading `$x` and the one
  // after `:=` are free and the returned one is bound, giving 2. In the last row the case variable
  // does not reach the default branch, so only `error($x)` counts.
  const struct {
    const char* query;
    std::size_t count;
  } rows[] = {
      {"$x, let $x := $x return $x", 2},
      {"for $y at $x in $x return $x", 1},
      {"for $y in 1 return $x", 1},
      {"every $y in 1 satisfies $x", 1},
      {"for $y in 1 order by $x return 2", 1},
      {"typeswitch (1) case $x as node return $x default return error($x)", 1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(used_count(named("x"), core_of(row.query)), row.count) << row.query;
  }
  // The step `a` starts from the context item, so `$kvu:dot` is free here. In the next check the
  // path and the predicate bind it themselves, which leaves only `$x`.
  EXPECT_THAT(free_variables(core_of("a[$x], let $y := 1 return $y")),
              testing::UnorderedElementsAre(kvu_dot(), named("x")));
  EXPECT_THAT(free_variables(core_of("$x/a[position() = last()]")),
              testing::UnorderedElementsAre(named("x")));
}

// Where a binder in the target would capture a free variable of the replacement, a `let` around
// the target takes the place of direct substitution. In row two `$x` stands in the loop's input,
// outside the scope of `$y`, so it is replaced directly; in row three it stands in the body and
// needs the `let`. Row four is the same case with the context item, which the step `a` uses
// implicitly.
TEST(Substitution, StopsAtBindersAndNeverCaptures) {
  const struct {
    const char* replacement;
    const char* target;
    const char* result;
  } rows[] = {
      {"1", "let $x := $x return $x", "let $x := (1) return $x"},
      {"$y", "(for $y in $x return $y), $x", "for $y in ($y) return $y, $y"},
      {"$y", "for $y in 1 return $x", "let $x := ($y) return for $y in (1) return $x"},
      {"a", "let $kvu:dot := 1 return $x",
       "let $x := (child::a) return let $kvu:dot := (1) return $x"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(one_line(substitute_var(core_of(row.replacement), named("x"), core_of(row.target))),
              row.result);
  }
  EXPECT_TRUE(would_capture(core_of("a"), named("x"), core_of("b[$x]")));
  EXPECT_FALSE(would_capture(core_of("$y"), named("x"), core_of("for $y in $x return $y")));
}

TEST(Substitution, RebindsTheContextItemOfAStep) {
  const cexpr_ptr target = core_of("a, .");
  // A step cannot name another variable as its starting point, so it gets a `let` that rebinds the
  // context item; the plain `.` is simply replaced.
  EXPECT_EQ(one_line(substitute_var(core_of("$n"), kvu_dot(), target)),
            "let $kvu:dot := ($n) return child::a, $n");
  EXPECT_EQ(substitute_var(core_of("$n"), named("x"), target), target);
}

}  // namespace
}  // namespace korvu

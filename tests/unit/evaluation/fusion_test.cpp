// The plain operations are the oracle of the fused ones: same items, same errors, same locations.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "evaluation/xaeval.hpp"
#include "evaluation/xerror.hpp"
#include "foundations/error.hpp"
#include "parsing/query/parseutil.hpp"
#include "support/nodes.hpp"
#include "toplevel/loading.hpp"
#include "toplevel/query_env.hpp"
#include "types/schema/predefined_types.hpp"
#include "types/typing/typing.hpp"

namespace korvu {
namespace {

// Names nest and recur at several depths, and each text that is no number is different, so that an
// error tells on which node it arose.
constexpr std::string_view document =
    "<r k='0'><a k='1'><b k='2'>1<c>2</c></b><a k='x1'><c k='3'>x2</c><b>3</b><a><b "
    "k='x3'/></a></a>"
    "<b k='2'>x4</b></a><!--n--><b k='1'><a k='4'>4</a>5<c><b>x5</b><b k='2.5'>6</b></c></b>"
    "<c k='x6'/><a><c>1</c></a></r>";

// In again, $n counts the levels of recursion and 0 ends it with 1. The mod 3 holds other results
// to 0, 1 or 2, so last() minus the result is one of the last three positions, or no position at
// all if there are too few items. Ways 1 to 4 recurse in a positional predicate and pass on $u
// instead of $t at every fourth item. Ways 5 to 7 recurse only where $i mod 8 is 1, which limits
// the nested runs, while the other items take the short branch.
constexpr std::string_view prolog =
    "define function second() { position() = 2 }\n"
    "define function own-k() { @k }\n"
    "define function twice($n as xs:double) as xs:double { $n * 2 }\n"
    // Each runs, from inside the predicate of a step or of a join, or from a value that a loop
    // keeps for all its items, the same step, join or value again, on the tree of its caller or on
    // another.
    "define function again($n, $t, $u, $way) {\n"
    "  if ($n <= 0) then 1 else count(\n"
    "    for $x at $i in $t//* let $v := if ($i mod 4 = 0) then $u else $t return\n"
    "      if ($way = 1) then $x/ancestor::*[last() - again($n - 1, $v, $u, $way)]\n"
    "      else if ($way = 2) then\n"
    "        $x/ancestor-or-self::node()[last() - again($n - 1, $v, $u, $way)]\n"
    "      else if ($way = 3) then $x/descendant::*[last() - again($n - 1, $v, $u, $way)]\n"
    "      else if ($way = 4) then\n"
    "        $x/descendant-or-self::node()[position() = last() - again($n - 1, $v, $u, $way)]\n"
    "      else if ($way = 5) then\n"
    "        for $y in if ($i mod 8 != 1) then () else $t//*\n"
    "        return if (count($y/@k) < again($n - 1, $v, $u, $way)) then $y else ()\n"
    "      else if ($way = 6) then $t//*[@k = (\n"
    "        if ($i mod 8 != 1) then $x/@k else if (again($n - 1, $v, $u, $way) = 1) then $x/@k\n"
    "        else $x/../@k)]\n"
    "      else $t//*[(\n"
    "        if ($i mod 8 != 1) then @k else if (again($n - 1, $v, $u, $way) = 1) then @k\n"
    "        else ../@k) = $x/@k]\n"
    "  ) mod 3\n"
    "}\n";

// Runs a query in up to three forms (normalised, optimised directly, and optimised after static
// typing) and evaluates each form twice, once with the plain link options and once with the
// default ones. A form is compared only with itself, so a rewrite may change which error comes
// first, but the choice of link options may not. GoogleTest builds a new fixture for each test, so
// documents and deletions do not carry over from one to the next.
class fusion : public test::with_nodes {
 protected:
  // Gives $d a fresh document, less the nodes that `deleted` selects, which $gone keeps.
  void start(const std::string& deleted = "()") {
    env_.bindings.addevar({{}, "d"}, item(test::load_text(document)));
    env_.bindings.addevar({{}, "e"}, item(test::load_text("<a k='1'><b k='x7'>7</b><b/></a>")));
    const cexpr_ptr targets = normalized(deleted);
    // This must come after $d is bound, because the targets are paths from $d, and before the
    // deletion, because those paths no longer reach the nodes afterwards.
    env_.bindings.addevar({{}, "gone"},
                          xaeval::eval_cexpr(env_.types, env_.bindings, env_.namespaces, targets));
    // The targets are evaluated a second time here and select the same nodes, since nothing has
    // changed the tree in between. With the default, the empty sequence, nothing is deleted.
    xaeval::eval_cupdate(env_.types, env_.bindings, env_.namespaces,
                         {csimple_update{Delete<cexpr_ptr>{targets}}});
  }

  // Returns whether the query succeeds.
  bool expect_agreement(const std::string& query) {
    // The mismatch is reported in agree_on, which does not know the query text, so the trace adds
    // it to the failure message.
    SCOPED_TRACE(query);
    const cexpr_ptr written = normalized(query);
    agree_on(env_.rewriter.main_simplify(env_.types, written), "optimised");
    // The query is normalised anew, so that nothing typing may leave in the expression reaches the
    // form that is evaluated last.
    if (const cexpr_ptr typed = typed_and_optimised(normalized(query))) agree_on(typed, "typed");
    // Both failure texts of outcome start with "failed", and a described result starts with a
    // digit or a type name, so the prefix is enough to tell them apart. An empty result counts as
    // a success.
    return !agree_on(written, "as written").starts_with("failed");
  }

 private:
  // Returns the plain outcome even when the two differ. The expectation does not end the test,
  // which is why the long random loops ask HasFailure() before they go on to another query.
  std::string agree_on(const cexpr_ptr& form, const char* label) const {
    std::string expected = outcome(form, link_options::plain());
    EXPECT_EQ(outcome(form, {}), expected) << label;
    return expected;
  }

  // Null for a query that does not pass static typing.
  cexpr_ptr typed_and_optimised(const cexpr_ptr& form) const {
    // Here $d and $e are typed as any document, which matches what start binds. This function does
    // not add $gone.
    const model_ptr& type = typeutil::anydocument_type();
    const typing_env types = env_.types.addvar({{}, "d"}, type).addvar({{}, "e"}, type);
    try {
      // The call matters only for whether it throws, and its result is dropped. Exceptions other
      // than query errors are not caught, so they end the test instead of passing for an untypable
      // query.
      typing::eval_type_cexpr(types, form);
    } catch (const error::query&) {
      return nullptr;
    }
    // The flag sits in settings that outlive this call, so it is raised for the simplification
    // alone and lowered before the form is returned and evaluated.
    conf::settings().static_typing_on = true;
    cexpr_ptr optimised = env_.rewriter.main_simplify(types, form);
    conf::settings().static_typing_on = false;
    return optimised;
  }

  // Uses the namespaces and types of the prolog's context, so that queries can call the functions
  // declared there. It runs outside the try block of outcome, so a query that does not parse or
  // normalise ends the test and is not compared as a failure.
  cexpr_ptr normalized(const std::string& query) const {
    return mapping::map_expr(context_.namespaces, context_.typing,
                             parseutil::parseStringFXQueryExpr(query));
  }

  // Writes numbers and text, no addresses, so that nodes which a query constructs afresh in each
  // of its two evaluations can still compare equal.
  static std::string describe(const sequence& items) {
    std::string text;
    for (const item& each : items) {
      if (each.is_node()) {
        // The index tells apart nodes of equal content within one tree, and the number taken from
        // the owner helps to tell apart nodes at the same index of different trees.
        const place where = each.locate();
        text += std::to_string(where.index) + " of " + std::to_string(where.owner.after(0)) + ", ";
      } else {
        // The type name goes in front because values of different types can serialise alike: the
        // integer 2 and the string "2" must not pass for the same result.
        text += datatypes::local_name_of(each.get_atomic().type());
        text += datamodel::serialize_value(" ", each);
      }
    }
    return text;
  }

  // Turns success and both kinds of failure into text, so that one string comparison covers them
  // all. Other exceptions pass through and end the test.
  std::string outcome(const cexpr_ptr& form, link_options options) const {
    try {
      return describe(
          xaeval::eval_cexpr(env_.types, env_.bindings, env_.namespaces, form, options));
    } catch (const error::query& failure) {
      // The start offset is part of the text, so the same message raised for another subexpression
      // counts as a difference.
      return "failed at " + std::to_string(failure.location().start) + ": " + failure.what();
    } catch (const xerror::xquery_error& raised) {
      // The items given to error(...) are described like a result. For error(.) this shows the
      // node on which the query failed; an error without a payload reads like one with an empty
      // payload.
      return "failed with " + describe(raised.payload().value_or(sequence()));
    }
  }

  // Must stay declared before env_, whose initialiser reads it: members are initialised in the
  // order of their declaration.
  context_prolog context_ = toputils::load_context_string(prolog);
  query_env env_ =
      toputils::init_query_env(context_.typing.schemaenv(), context_.namespaces, context_.module);
};

// Builds random queries from a small grammar whose symbols are capital letters. All other
// characters are copied as they are, so the start paths and the choices must hold no capitals
// apart from symbols.
class query_generator {
 public:
  explicit query_generator(std::vector<std::string> starts) : starts_(std::move(starts)) {}

  std::string query() {
    // The depth of 2 bounds how far predicates nest: a step of the path may carry a predicate, the
    // steps in that one may carry another, and the steps in the innermost are bare.
    return expand(pick({"P", "P", "P", "count(P)", "exists(P)", "(P)[T]", "(P, P)/S"}), 2);
  }

 private:
  // A choice listed several times is that much likelier. The list must not be empty, because its
  // size is the divisor. The result refers into the list, so a caller that passes a braced list
  // has to copy the string within the same expression.
  const std::string& pick(const std::vector<std::string>& choices) {
    return choices[random_() % choices.size()];
  }

  // P is a path, R a relative path, S a step, T a predicate, V a value and O a comparison.
  std::string choice_for(char symbol, int depth) {
    switch (symbol) {
      case 'P': return pick(starts_) + pick({"/R", "//R", "//R"});
      case 'R': return pick({"S", "S", "S", "S/S", "S/R", "S//R"});
      // At depth 0 no predicate is offered, which ends the nesting. Otherwise half of the six
      // choices add one or two.
      case 'S': return step() + (depth == 0 ? "" : pick({"", "", "", "[T]", "[T]", "[T][T]"}));
      case 'V':
        return pick({".", "@k", "@k", "R", "1", "2", "2.5", "2e0", "\"2\"", "()", "position()",
                     "last()", "count(R)", "(1, 3)", "own-k()", "(@k + 1)", "(last() - 1)"});
      case 'O': return pick({"=", "=", "!=", "<", ">=", "eq", "gt"});
      // T ends up here, and so would any capital without a case of its own.
      default:
        return pick({"1", "2", "last()", "V", "V", "R", "R", "V O V", "V O V", "@k > 1", ". < 3",
                     "not(R)", "R and V", "R or V O V", "second()", "twice(@k) > 2",
                     "if (@k = \"2\") then error(.) else 1", "P"});
    }
  }

  std::string step() {
    // One step in four takes these forms, which include attributes, unions, parenthesised paths
    // and a conditional. The others combine an axis with a node test.
    if (random_() % 4 == 0)
      return pick({"@k", "@*", "parent::node()", "(a | b)", "text()", "(.)", "(.., c)", "(b/c)",
                   "(b | c)[1]", "(if (@k > 1) then .. else a)"});
    std::string text =
        pick({"child::", "child::", "child::", "descendant::", "descendant-or-self::", "parent::",
              "ancestor::", "ancestor-or-self::", "self::"});
    return text + pick({"a", "b", "c", "*", "*", "node()"});
  }

  // Expands from left to right and recursively until no symbol is left. Depth does not bound R,
  // but only two of its six choices contain another R, so chains of steps end by chance.
  std::string expand(const std::string& form, int depth) {
    std::string text;
    for (const char c : form) {
      const bool is_symbol = c >= 'A' && c <= 'Z';
      // Only entering a predicate uses up depth. In (P)[T] at depth 2, P is expanded at 2 and T at
      // 1.
      const int left = c == 'T' ? depth - 1 : depth;
      text += is_symbol ? expand(choice_for(c, left), left) : std::string(1, c);
    }
    return text;
  }

  std::vector<std::string> starts_;
  // The fixed seed lets the same build produce the same queries on each run, so a failure can be
  // repeated.
  std::mt19937 random_{1};
};

TEST_F(fusion, agrees_on_random_paths_and_predicates) {
  start();
  query_generator generator(
      {"$d", "$d", "$d", "($e, $d)", "($d//c, $e, $d//a)", "($d//b)[2]", "<n>{ $e/a, $d//c }</n>"});
  int succeeded = 0;
  constexpr int queries = 3000;
  for (int i = 0; i < queries && !HasFailure(); ++i)
    succeeded += expect_agreement(generator.query());
  // Guards the generator, not the evaluation. Of 3000 queries more than 1500 must succeed and
  // fewer than 2850, so that both results and errors are compared in good number.
  EXPECT_GT(succeeded, queries / 2);
  EXPECT_LT(succeeded, queries * 19 / 20);
}

TEST_F(fusion, agrees_on_deleted_nodes) {
  start("($d/r/a/a, $d/r/b/c/b[1], $d/r/b/@k, $d/r/a/a/c/text())");
  // $gone[1] is the element with k='x1', $gone[3] the attribute k='1' and $gone[4] the text x2,
  // which lay inside $gone[1] before it was deleted too. The last start mixes the remaining tree
  // with a deleted node.
  query_generator generator({"$d", "$gone", "$gone[1]", "$gone[3]", "$gone[4]", "($d, $gone[4])"});
  for (int i = 0; i < 1000 && !HasFailure(); ++i) expect_agreement(generator.query());
}

TEST_F(fusion, agrees_on_every_pair_of_operand_types) {
  start();
  // The attribute operands differ on purpose: that of $d/r/a[1] is the single value 1, which
  // converts to a number, that of $d/r/c is x6, which does not, and $d//b/@k gives several values.
  const std::vector<std::string> operands = {"0",
                                             "7",
                                             "1073741823",
                                             "xs:integer(7)",
                                             "2.5",
                                             "7e0",
                                             "(0e0 div 0)",
                                             "xs:float(2)",
                                             "\"7\"",
                                             "true()",
                                             "$d/r/a[1]/@k",
                                             "$d/r/c/@k",
                                             "$d//b/@k",
                                             "()",
                                             "(7, \"7\")",
                                             "xs:anyURI(\"x6\")",
                                             "$d/r/c",
                                             "xs:integer(\"99999999999999999999\")"};
  // Both sides run through the same list, so each unequal pair is tried in both orders.
  for (const std::string& left : operands) {
    for (const char* name : {"+", "*", "div", "idiv", "mod", "eq", "lt", "=", "!=", ">=", "or"}) {
      const std::string start = left + " " + name + " ";
      for (const std::string& right : operands) expect_agreement(start + right);
    }
    // The operand alone as a predicate: a number selects by position, so 7 picks 16 and 0 picks
    // nothing, while an operand such as true() is judged by its truth value.
    expect_agreement("(10 to 20)[" + left + "]");
  }
}

// A filter by = or eq joins inside a loop and, against several values, outside one too. Values that
// compare equal across their types must meet in the index, and a pair that fails must leave the
// answer to the plain filter.
TEST_F(fusion, agrees_on_joins_over_every_pair_of_key_types) {
  start();
  // Several keys are equal in one type and different in another. The integer 9007199254740993 has
  // no exact double and rounds to 9007199254740992, and xs:float(0.1) widened to a double is not
  // 0.1e0, whereas 0.5 and 1.5 are exact in both types.
  const std::vector<std::string> keys = {
      "(1, 2.0, 3, xs:int(4))", "(1.0, 1.00, 0.1, 0.10000000000000000001, -0.0)",
      "(1e0, 0.1e0, -0e0, (0e0 div 0), (1e0 div 0))",
      "(xs:float(1), xs:float(0.1), xs:float(0.5), xs:float('NaN'))",
      // Numbers that equal nothing, which a text or an untyped value still fails against.
      "(0e0 div 0)", "(xs:float('NaN'), xs:double('NaN'))",
      "(xs:untyped('1'), xs:untyped('0.1'), xs:untyped(' 1.0 '))",
      "(xs:untyped('1'), xs:untyped('x'))", "('1', '0.1', '')",
      "(xs:integer('99999999999999999999'), xs:integer('9007199254740993'), 9007199254740992e0)",
      "(1, 1.5, 1.5e0, xs:float(1.5), xs:untyped('1.5'))", "$d//@k", "(1, '1')",
      "(0, xs:date('2002-01-01'))", "($d/r/a[1], 1)"};
  const std::vector<std::string> probes = {"1",
                                           "1.0",
                                           "0.1",
                                           "0.1e0",
                                           "xs:float(0.1)",
                                           "xs:float(1.5)",
                                           "1.5e0",
                                           "xs:untyped('1')",
                                           "xs:untyped('x')",
                                           "'1'",
                                           "(1, 0.1)",
                                           "-0e0",
                                           "(1e0 div 0)",
                                           "xs:integer('9007199254740992')",
                                           "xs:integer('99999999999999999999')"};
  for (const std::string& key : keys) {
    for (const char* name : {"=", "eq"}) {
      for (const std::string& probe : probes) {
        // $p holds one item per round, so eq gets a single value on that side. The probe (1, 0.1)
        // runs the filter twice over the same keys with different values.
        expect_agreement(fmt::format("for $p in {} return count(({})[. {} $p])", probe, key, name));
      }
      // In the last list the text comes after eight numbers: a key of 1 can match before it is
      // reached, while 1.5 matches none of the numbers and has to meet it. With eq, a list of nine
      // values is mostly a test of the error.
      for (const char* several : {"(1, 0.1e0, xs:float(0.5), 2.0, 3, 0.1, -0e0, 4, 5)",
                                  "(xs:untyped('1'), '0.1', '', 'x', 'y', 'z', '1', '2', '3')",
                                  "(1, 2, 3, 4, 5, 6, 7, 8, '1')"}) {
        expect_agreement("(" + key + ")[. " + name + " " + several + "]");
      }
    }
  }
}

// Long enough that a comparison summarises the right side, and often with an item somewhere that
// fails beside the others, or that only the built-in can compare.
std::string random_sequence(std::mt19937& random) {
  static const std::vector<std::string> runs = {
      "(1 to 12)",
      "(for $i in 1 to 12 return $i * 3)",
      "(for $i in 1 to 10 return $i * 1.5)",
      "(for $i in 1 to 10 return $i + 0.00000000000000000001)",
      "(for $i in 1 to 10 return 2)",
      "(for $i in 1 to 10 return $i * 0.5e0)",
      "(for $i in 1 to 10 return xs:float($i div 4))",
      "(for $i in 1 to 10 return string($i * 2))",
      "(for $i in 1 to 10 return xs:untyped(string($i * 2)))",
      "(for $i in 1 to 10 return $i mod 2 = 0)",
      "$d//@k",
      "$d//c"};
  static const std::vector<std::string> singles = {"2",
                                                   "3.0",
                                                   "1.0000000000000000001",
                                                   "xs:integer('9007199254740993')",
                                                   "9007199254740992e0",
                                                   "(0e0 div 0)",
                                                   "(-1e0 div 0)",
                                                   "xs:float(0.1)",
                                                   "0.1",
                                                   "-0e0",
                                                   "'7'",
                                                   "''",
                                                   "true()",
                                                   "xs:untyped('x')",
                                                   "xs:untyped('3')",
                                                   "xs:untyped('true')",
                                                   "xs:anyURI('x6')",
                                                   "xs:date('2002-01-01')"};
  std::string text = "(";
  // Takes one to three parts, each a single with a chance of one in three. There is at least one
  // part, and the last one closes the parenthesis.
  for (auto parts = random() % 3 + 1; parts > 0; --parts) {
    const bool is_single = random() % 3 == 0;
    const std::vector<std::string>& choices = is_single ? singles : runs;
    text += choices[random() % choices.size()] + (parts > 1 ? ", " : ")");
  }
  return text;
}

TEST_F(fusion, agrees_on_general_comparisons_of_long_sequences) {
  start();
  std::mt19937 random(7);
  constexpr std::array operators = {"=", "!=", "<", "<=", ">", ">="};
  int succeeded = 0;
  constexpr int queries = 5000;
  for (int i = 0; i < queries && !HasFailure(); ++i) {
    const std::string left = random_sequence(random);
    succeeded += expect_agreement(left + " " + operators[random() % operators.size()] + " " +
                                  random_sequence(random));
  }
  // Of 5000 comparisons more than 1250 and fewer than 4500 must succeed, so that a change to the
  // lists cannot leave only errors or hardly any.
  EXPECT_GT(succeeded, queries / 4);
  EXPECT_LT(succeeded, queries * 9 / 10);
}

TEST_F(fusion, agrees_on_positions_compared_with_a_bound) {
  start();
  // In a path the predicate belongs to the last step, so positions start again at 1 for each
  // context node, and on the ancestor axes they count outwards from it. Over (10 to 20) they run
  // through the whole sequence.
  const std::vector<std::string> inputs = {"(10 to 20)", "$d//b", "$d//c/ancestor::*",
                                           "$d//b/ancestor-or-self::node()",
                                           "$d//b[2 > position()]"};
  // Positions are whole numbers, but a bound need not be. As a decimal, 2.9999999999999999999 lies
  // below 3, though as a double it would round to 3. The bound $i changes between rounds of the
  // loop, and those with last() depend on the number of items.
  const std::vector<std::string> bounds = {"0",
                                           "1",
                                           "3",
                                           "2.5",
                                           "3.0",
                                           "2.9999999999999999999",
                                           "3.0000000000000000001",
                                           "xs:float(2.5)",
                                           "(0e0 div 0)",
                                           "(-1e0 div 0)",
                                           "-1",
                                           "100",
                                           "last()",
                                           "(last() - 1)",
                                           "\"2\"",
                                           "xs:untyped(\"2\")",
                                           "xs:untyped(\"x\")",
                                           "$d/r/a[1]/@k",
                                           "()",
                                           "(1, 3)",
                                           "(2 to 4)",
                                           "(5 to 2)",
                                           "(last() - 2 to last())",
                                           "(3, 1.0, 3, 0e0 div 0, 2.5)",
                                           "(xs:untyped(\"2\"), xs:float(4))",
                                           "(2, \"x\")",
                                           "$i"};
  for (const std::string& input : inputs) {
    const std::string filtered = "for $i in (2, 4) return " + input + "[";
    for (const char* name : {"=", "!=", "<", "<=", ">", ">=", "eq", "ne", "lt", "ge"}) {
      const std::string position_first = filtered + "position() " + name + " ";
      const std::string position_last = std::string(" ") + name + " position()]";
      for (const std::string& bound : bounds) {
        expect_agreement(position_first + bound + "]");
        std::string mirrored = filtered + bound;
        // The mirrored query is not equivalent to the first. With (10 to 20), < and 3, position()
        // < 3 keeps 10 and 11, while 3 < position() keeps 13 to 20.
        expect_agreement(mirrored += position_last);
      }
    }
  }
}

// The plain loops read the bound only to judge an item, so where no item is there, one that fails
// must not be read.
TEST_F(fusion, reads_no_bound_where_no_item_is_judged) {
  start();
  // Each input is empty on this document. Even $d/r/c/child::node() is, because the c directly
  // below r has an attribute but no children.
  for (const char* input :
       {"$d/r/x", "$d/r/@x", "$d//c/descendant::x", "$d//c/ancestor::x", "$d//x/ancestor::*",
        "($d//a)[1]/descendant-or-self::x", "$d/r/c/child::node()", "()", "$d//x"}) {
    for (const char* name : {"=", "!=", "<", ">=", "eq", "le"}) {
      for (const char* bound : {"error(1)", "(1, error(2))"}) {
        // Agreement is not enough here: if both evaluations read the bound, they would fail alike
        // and still agree. The query has to succeed.
        EXPECT_TRUE(expect_agreement(
            fmt::format("for $i in (1, 2) return {}[position() {} {}]", input, name, bound)));
        EXPECT_TRUE(
            expect_agreement(fmt::format("count({}[{} {} position()])", input, bound, name)));
      }
    }
  }
}

// Each spelling of a predicate that picks by position and size, on each axis that goes deep, from
// many nested contexts, with a tree that has deletions too.
TEST_F(fusion, agrees_on_positional_predicates_on_every_axis) {
  const std::vector<std::string> inputs = {
      "$d//b/ancestor::*", "$d//c/ancestor-or-self::node()", "$d//a/descendant::*",
      "$d//a/descendant::b", "$d//a/descendant-or-self::node()", "$d/r/*/child::node()",
      "(1 to 12)", "($d//b, $e//b)/ancestor::*", "$d//b/ancestor::*[@k]",
      "$d//(@k | c)/descendant-or-self::node()", "($d, $d//c)/ancestor::*",
      // A context that needs one ancestor more than an earlier and deeper one gave.
      "document { <r><s><t><u><v/></u></t><x><w/></x></s></r> }//(v | w)/ancestor::*"};
  // A second predicate numbers anew what the first one kept, so [position() = 2][1] gives the
  // second item. Bounds may fall outside the input: last() - 10 is 2 for (1 to 12) but selects
  // nothing from a short list of ancestors.
  const std::vector<std::string> predicates = {"[1]",
                                               "[2]",
                                               "[2.5]",
                                               "[0]",
                                               "[$i]",
                                               "[last()]",
                                               "[last() - 1]",
                                               "[last() - $i]",
                                               "[last() - 10]",
                                               "[position() = last()]",
                                               "[position() = 2 to 3]",
                                               "[position() = $i to last()]",
                                               "[position() = (last(), 1)]",
                                               "[position() > last() - 2]",
                                               "[position() != 2]",
                                               "[position() > 1]",
                                               "[position() = (1 to 3, last() - 2 to last())]",
                                               "[position() = 2][1]",
                                               "[last()][@k]",
                                               "[position() > 1][@k]",
                                               "[last() - 1][@k = 2]",
                                               "[@k][last()]",
                                               "[position() <= 2][last()]",
                                               "[position() = (1, \"x\")]",
                                               "[position() != (1, \"x\")]",
                                               "[position() eq (1, 2)]"};
  // From one context at a time, often enough that the step keeps counts for the whole tree.
  const std::vector<std::string> steps = {"ancestor::*", "ancestor-or-self::node()",
                                          "descendant::b", "descendant-or-self::node()"};
  for (const char* deleted : {"()", "$d/r/a/a"}) {
    // Each round binds $d to a new document, so the first round runs on the whole tree and the
    // second on one without the a element nested in the first a.
    start(deleted);
    for (const std::string& test : predicates) {
      for (const std::string& input : inputs) {
        expect_agreement(fmt::format("for $i in (1, 3) return {}{}", input, test));
      }
      for (const std::string& step : steps) {
        // On the whole tree there are 7 elements b and 11 attributes k in $d and 2 elements b in
        // $e, so the step runs from 20 contexts, 12 times over. Each pass over $x moves from one
        // tree to the other and back again.
        expect_agreement(fmt::format(
            "for $i in (1, 3), $n in 1 to 6, $x in ($d//b, $d//@k, $e//b) return $x/{}{}", step,
            test));
      }
    }
  }
}

// What a step, a join or a loop keeps for its runs must outlast a run of it that it starts itself.
TEST_F(fusion, agrees_where_a_query_runs_a_fast_path_again_from_inside_itself) {
  start();
  // The two arguments become $t and $u. With $d twice the nested runs stay on one tree, and with
  // two different trees ways 1 to 4 switch to the other one.
  for (const char* trees : {"$d, $e", "$d, $d", "$e, $d"}) {
    for (int way = 1; way <= 7; ++way)
      expect_agreement(fmt::format("again(2, {}, {})", trees, way));
  }
}

// Some ranges only just meet or miss: (1 to 20) shares 20 with (20 to 40) and nothing with (21 to
// 40), and 2e0 after a range that misses still matches. The order of the operands $a and $b
// against the order of their construction is tried as well.
TEST_F(fusion, agrees_where_a_query_comes_close_to_a_fused_shape) {
  start();
  // Conversion depends on the other side. Untyped 1e1 equals the integer 10 as a number, but
  // differs from untyped 10 as text. The first k, 0, matches within (0 to 30), while (11 to 30)
  // matches none of the values before x1, which is no number. The two large integers differ by 1,
  // which a comparison as doubles would lose.
  for (const char* query : {
           "b",
           "for $kvu:dot in (1, $d) return r/a",
           "let $kvu:dot := ($d, $e) return a[1]",
           "(1, 2)/a",
           "$d//b/1",
           "$d//a/b[$kvu:sequence[2]]",
           "$d//b/(if (position() = last()) then c else ..)",
           "for $kvu:dot at $i in $d//b return if ($i > 2) then . else ()",
           "let $x := 1 let $y := $x return op:int-add($x, $y)",
           "let $x as xs:string := 1 return $x",
           "let $a := <a/>, $b := <b/> return ($b/.., $a/self::a, $a << $b)",
           "let $a := <a/>, $b := <b/> return (count(($b, $a)/*), $a << $b)",
           "((1 to 20) = (20 to 40), (1 to 20) = (21 to 40), (1 to 20) = (30 to 40, 2e0))",
           "($d//@k = $d//text(), $d//@k = (for $k in $d//@k return concat($k, \"!\")))",
           "$d//@k = (11 to 30)",
           "$d//@k = (0 to 30)",
           "(1 to 9, xs:untyped('1e1')) = (xs:integer(10), xs:float(11), 12 to 20)",
           "(1 to 9, xs:untyped('1e1')) = (xs:untyped('10'), 11 to 20)",
           "(1 to 9, xs:integer('9007199254740993')) = (xs:integer('9007199254740992'), 11 to 20)",
           "for $x at $i in (3, 1, 2) return ((4, 5, 6)[$i], (4, 5, 6)[$x])",
           "for $x at $i in (3, 1, 2) return $d/r/a/ancestor::*[$i]",
           "() = error(1)",
           "()[error(1)]",
       }) {
    expect_agreement(query);
  }
}

// A query may call an operator itself, on untyped items too, which it then converts by its own
// rules: each fast path that serves a comparison meets those forms as well.
TEST_F(fusion, agrees_on_operators_called_in_every_form_of_a_comparison) {
  start();
  const std::vector<std::string> values = {"2",      "\"2\"", "$d/r/a[1]/@k", "xs:untyped(\"x\")",
                                           "(1, 3)", "()",    "2.5"};
  for (const char* name : {"equal", "lt", "ge", "nequal", "integer-lt", "double-equal"}) {
    for (const std::string& value : values) {
      // The placeholders are numbered because some forms use the value before the operator's other
      // operand and others after it. Several forms swap the operands, which matters for lt and ge.
      for (const char* form : {
               "for $x in $d//@k where op:{0}($x, {1}) return string($x)",
               "for $x in $d//b where some $v in {1} satisfies op:{0}($x/@k, $v) return $x",
               "$d//b[op:{0}(@k, {1})]",
               "(10 to 20)[op:{0}(position(), {1})]",
               "(10 to 20)[some $v in {1} satisfies op:{0}($v, position())]",
               "$d//b/ancestor::*[op:{0}({1}, position())]",
               "some $a in $d//@k satisfies some $b in ({1}, 2) satisfies op:{0}($a, $b)",
           }) {
        // The form is known only at run time, so fmt::runtime is needed to get past the check of
        // format strings at compile time.
        expect_agreement(fmt::format(fmt::runtime(form), name, value));
      }
    }
  }
}

// A loop over a range makes its numbers one at a time.
TEST_F(fusion, agrees_on_loops_over_ranges) {
  start();
  // Covers an empty range (5 to 1), a range of one number, and bounds that are empty, multiple,
  // untyped or fractional. The payloads of error(1) and error(2) show which bound was evaluated
  // first, and error($i) shows in which round the body failed.
  for (const char* query : {
           "for $i at $p in 5 to 1 return ($i, $p, $i instance of xs:int)",
           "for $i in 3 to 3 return for $j in $i to 4 return ($i, $j)",
           "for $i in () to 3 return $i",
           "for $i in 1 to (2, 3) return $i",
           "for $i in xs:untyped('2') to count($d//b) return $i",
           "for $i in 1.5 to 3 return $i",
           "for $i as xs:string in 1 to 3 return $i",
           "for $i in 1 to 3 return if ($i = 2) then error($i) else $i",
           "for $i in error(1) to error(2) return $i",
           "<r>{ for $i in 1 to 12 return <a>{ $i }</a> }</r>",
       }) {
    expect_agreement(query);
  }
}

}  // namespace
}  // namespace korvu

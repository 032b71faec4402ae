/*
 * Runs queries through two routes, a linked expression and the one-call evaluator, and checks that
 * their shortcuts leave results unchanged. Query text is parsed, mapped to a core expression under
 * a loaded context and joined with the types and bindings of a query environment; the field test
 * builds its core expression by hand. Expected values are worked out independently in C++ or
 * chosen so that a wrong slot, a stale binding or an overwritten value would show. The last test
 * leaves queries aside and checks how key tables are shared between environments.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "datamodel/draft.hpp"
#include "datamodel/node_values.hpp"
#include "datamodel/tuple.hpp"
#include "evaluation/xaeval.hpp"
#include "parsing/query/parseutil.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"
#include "toplevel/loading.hpp"
#include "toplevel/query_env.hpp"

namespace korvu {
namespace {

using datamodel::string_of_item;
using test::failure_of;
using test::int_value;
using test::number;

// Takes the context's schema, namespaces and module to make an environment of its own for each
// call, so that a test can add bindings to one without touching another.
query_env env_of(const context_prolog& context) {
  return toputils::init_query_env(context.typing.schemaenv(), context.namespaces, context.module);
}

// Goes from text to a runnable expression: the text is parsed, then mapped with the context's
// namespaces and typing, then linked against the types and bindings that the environment has at
// this moment.
linked_expression linked(const context_prolog& context, const query_env& env,
                         const std::string& text, link_options options = {}) {
  const expr_ptr source = parseutil::parseStringFXQueryExpr(text);
  return {env.types, env.bindings, context.namespaces,
          mapping::map_expr(context.namespaces, context.typing, source), options};
}

TEST(linked_expression, outlives_its_environments_and_takes_a_context_for_each_run) {
  // The context and the environment are locals of the lambda, so both are destroyed before the
  // first run. Whatever the expression needs of them it must hold itself.
  const linked_expression expression = [] {
    const context_prolog context = toputils::load_context_string(
        "define key \"k\" { 1 to 3 } { . * 10 } define function f() { kvu:keyref(\"k\", .) }");
    query_env env = env_of(context);
    env.bindings.addevar({{}, "x"}, number(100));
    linked_expression result = linked(context, env, "$x + f()");
    // Rebinding $x after linking must not reach the result: were the new 0 seen, the first run
    // would give 1 and not 101.
    env.bindings.addevar({{}, "x"}, number(0));
    return result;
  }();
  // The context item 10 is the key value of 1, since 1 * 10 = 10, so f() returns 1 and the sum is
  // 100 + 1.
  EXPECT_EQ(int_value(expression.run(number(10))), 101);
  // A run without a context item must fail and not reuse the 10 of the run before. The run after
  // it shows that the failure leaves the expression usable.
  EXPECT_EQ(failure_of([&] { expression.run(); }),
            "Internal_Error: Variable '$kvu:dot' not found.");
  EXPECT_EQ(int_value(expression.run(number(30))), 103);
}

// Sequences and texts that recursions grow at both ends, and values that grow from one that
// another has grown already, read the same whether they grow in place in a shared block or copy.
TEST(linked_expression, grows_values_at_either_end_alike_with_blocks_shared_or_not) {
  const context_prolog context = toputils::load_context_string(
      "define function both($s, $n) { if ($n = 0) then $s else both(($n, $s, $n), $n - 1) }\n"
      "define function turns($s, $n) {\n"
      "  if ($n = 0) then $s else turns(if ($n mod 2 = 0) then ($n, $s) else ($s, $n), $n - 1) }\n"
      "define function grow($a, $n) {\n"
      "  if ($n = 0) then $a\n"
      "  else grow(concat(string($n mod 10), string-join(($a, \"x\"), \"\")), $n - 1) }");
  const query_env env = env_of(context);
  std::string both;
  std::string turns;
  std::string text;
  // The expected texts follow the recursions from their last step outwards. With 50 steps, both()
  // ends as 1 to 50 and then 50 to 1; turns() puts even numbers in front and odd ones behind,
  // giving 2, 4 to 50 and then 49, 47 to 1; grow() puts its digits in front, the last being that
  // of 1.
  for (int each = 1; each <= 50; ++each) {
    both += std::to_string(each) + ", ";
    if (each % 2 == 0) turns += std::to_string(each) + ", ";
    text += std::to_string(each % 10);
  }
  for (int each = 50; each >= 1; --each) {
    both += std::to_string(each) + (each == 1 ? "" : ", ");
    if (each % 2 == 1) turns += std::to_string(each) + (each == 1 ? "" : ", ");
  }
  text += std::string(50, 'x');
  // The last two cases grow several values from one. If $b wrote its -1 into the place that $a
  // uses for its 0, $a[1] would change; $s must also still count 2 * 40 = 80 items. The text has
  // 80 digits and 80 x, so adding q gives 161.
  const std::pair<const char*, std::string> cases[] = {
      {"both((), 50)", both},
      {"turns((), 50)", turns},
      {"grow(\"\", 50)", text},
      {"let $s := both((), 40) let $a := (0, $s) let $b := (-1, $s) let $c := ($s, 0)\n"
       "let $d := ($s, -1) return ($a[1], $b[1], $c[last()], $d[last()], count($s))",
       "0, -1, 0, -1, 80"},
      {"let $a := grow(\"\", 80) let $y := concat(\"y\", $a) let $z := concat(\"z\", $a)\n"
       "return (substring($y, 1, 2), substring($z, 1, 2), string-length(concat($a, \"q\")))",
       "y1, z1, 161"},
  };
  for (const auto& [query, expected] : cases) {
    // The same query is linked afresh with sharing on and off, and both must give the one expected
    // text.
    for (const link_options options : {link_options{}, link_options{.share_blocks = false}}) {
      SCOPED_TRACE(std::string(query) + (options.share_blocks ? "" : ", not shared"));
      std::string values;
      for (const item& value : linked(context, env, query, options).run())
        values += (values.empty() ? "" : ", ") + std::string(string_of_item(value).text());
      EXPECT_EQ(values, expected);
    }
  }
}

// The fast paths are compared with the plain engine, so their switches must reach it.
TEST(link_options, build_content_in_place_only_when_asked_to) {
  const context_prolog context = toputils::load_context_string("");
  const query_env env = env_of(context);
  const cexpr_ptr form = mapping::map_expr(
      context.namespaces, context.typing,
      parseutil::parseStringFXQueryExpr("<r>{ for $i in 1 to 20 return <e/> }</r>"));
  link_options without_building = {};
  without_building.build_in_place = false;
  for (const auto& [options, builds] :
       {std::pair{link_options{}, true}, std::pair{without_building, false},
        std::pair{link_options::plain(), false}}) {
    const sequence made =
        xaeval::eval_cexpr(env.types, env.bindings, env.namespaces, form, options);
    // The new element is still a pending draft under every setting here. What differs is whether
    // the draft already holds built content, so the pointer is asserted before it is read.
    const draft* pending = made[0].get_node().pending();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->built() != nullptr, builds);
  }
}

// A field is found once for each shape of the tuples that an access meets. The access holds the
// shape that it met last, so that no shape made later can take its address while the access still
// takes it for the shape it found the field in.
TEST(linked_expression, finds_a_field_in_tuples_of_every_shape_that_it_meets) {
  const context_prolog context = toputils::load_context_string("");
  const query_env env = env_of(context);
  const uqname tuple_name{{}, "t"};
  const auto core = [](cexpr_desc desc) { return fmkcexpr(std::move(desc), nullptr, bogus_finfo); };
  // One expression serves every run below, so what the field access remembers from one run is
  // still there in the next. It binds each tuple of the context sequence to $t and reads field x.
  const linked_expression fields(
      env.types, env.bindings, context.namespaces,
      core(CForTuple{tuple_name, core(CVar{kvu_dot()}),
                     core(CTupleField{core(CVar{tuple_name}), {{}, "x"}})}));
  // Makes tuples that share one shape, with round * 10 + position as the value of a field. A
  // result therefore tells both which tuple and which position it was read from: 11 is position 1
  // of the second tuple.
  const auto tuples_of = [](std::vector<std::string> names, int rounds) {
    std::vector<uqname> fields;
    fields.reserve(names.size());
    for (std::string& name : names) fields.push_back({{}, std::move(name)});
    const tuple_shape shape = datamodel::make_tuple_shape(fields);
    sequence made;
    for (int round = 0; round < rounds; ++round) {
      std::vector<sequence> values;
      for (std::size_t field = 0; field < fields.size(); ++field) {
        values.emplace_back(number(round * 10 + static_cast<int>(field)));
      }
      made.push_back(datamodel::create_tuple(shape, std::move(values)));
    }
    return made;
  };
  const auto found = [&](const sequence& tuples) {
    std::string values;
    for (const item& value : fields.run(tuples)) {
      values += (values.empty() ? "" : ", ") + std::to_string(value.get_atomic().get<AtomicInt>());
    }
    return values;
  };
  // Each run makes its shapes afresh, and drops them when it ends.
  EXPECT_EQ(found(tuples_of({"x", "y"}, 2)), "0, 10");
  EXPECT_EQ(found(tuples_of({"y", "x"}, 2)), "1, 11");
  EXPECT_EQ(found(tuples_of({"y", "z", "x"}, 1)), "2");
  // Shapes now change within a single run. With x named twice, in positions 1 and 2, the first one
  // counts, which gives 1 and 11 and not 2 and 12.
  sequence mixed = tuples_of({"x", "y"}, 2);
  mixed.append(tuples_of({"y", "x", "x"}, 2));
  mixed.append(tuples_of({"x"}, 1));
  EXPECT_EQ(found(mixed), "0, 10, 1, 11, 0");
  // A field that the tuple lacks is reported as a missing variable, even though earlier shapes had
  // an x at a remembered position.
  EXPECT_EQ(failure_of([&] { found(tuples_of({"y"}, 1)); }),
            "Internal_Error: Variable '$x' not found.");
}

TEST(eenv, shares_its_keys_with_copies_but_not_with_extensions) {
  const eenv original = eenv::generate_eenv({});
  // The value is added through a temporary copy that is gone after this statement; finding it in
  // the original shows that the copy used the same key table.
  eenv(original).key("k")->add("shared", number(1));
  // An extension starts with the keys of its origin, but what is added to it later must stay out
  // of the origin.
  const eenv extended = original.extended_with({});
  extended.key("k")->add("own", number(2));

  EXPECT_EQ(int_value(original.key("k")->get("shared")), 1);
  EXPECT_EQ(int_value(extended.key("k")->get("shared")), 1);
  EXPECT_EQ(failure_of([&] { original.key("k")->get("own"); }),
            "KeyRef_Error: Binding for key value own not found.");
}

}  // namespace
}  // namespace korvu

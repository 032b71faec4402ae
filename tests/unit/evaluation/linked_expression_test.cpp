#include <gtest/gtest.h>

#include <string>

#include "datamodel/draft.hpp"
#include "evaluation/xaeval.hpp"
#include "parsing/query/parseutil.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"
#include "toplevel/loading.hpp"
#include "toplevel/query_env.hpp"

namespace korvu {
namespace {

using datamodel::extract_int_item;
using test::failure_of;
using test::number;

query_env env_of(const context_prolog& context) {
  return toputils::init_query_env(context.typing.schemaenv(), context.namespaces, context.module);
}

linked_expression linked(const context_prolog& context, const query_env& env,
                         const std::string& text) {
  const expr_ptr source = parseutil::parseStringFXQueryExpr(text);
  return {env.types, env.bindings, context.namespaces,
          mapping::map_expr(context.namespaces, context.typing, source)};
}

TEST(linked_expression, outlives_its_environments_and_takes_a_context_for_each_run) {
  const linked_expression expression = [] {
    const context_prolog context = toputils::load_context_string(
        "define key \"k\" { 1 to 3 } { . * 10 } define function f() { kvu:keyref(\"k\", .) }");
    query_env env = env_of(context);
    env.bindings.addevar({{}, "x"}, number(100));
    linked_expression result = linked(context, env, "$x + f()");
    env.bindings.addevar({{}, "x"}, number(0));
    return result;
  }();
  EXPECT_EQ(extract_int_item(expression.run(number(10))), 101);
  EXPECT_EQ(failure_of([&] { expression.run(); }),
            "Internal_Error: Variable '$kvu:dot' not found.");
  EXPECT_EQ(extract_int_item(expression.run(number(30))), 103);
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
    const draft* pending = made[0].get_node().pending();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->built() != nullptr, builds);
  }
}

TEST(eenv, shares_its_keys_with_copies_but_not_with_extensions) {
  const eenv original = eenv::generate_eenv({});
  eenv(original).key("k")->add("shared", number(1));
  const eenv extended = original.extended_with({});
  extended.key("k")->add("own", number(2));

  EXPECT_EQ(extract_int_item(original.key("k")->get("shared")), 1);
  EXPECT_EQ(extract_int_item(extended.key("k")->get("shared")), 1);
  EXPECT_EQ(failure_of([&] { original.key("k")->get("own"); }),
            "KeyRef_Error: Binding for key value own not found.");
}

}  // namespace
}  // namespace korvu

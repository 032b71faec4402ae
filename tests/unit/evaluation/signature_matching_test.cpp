// A generic function remembers, for one or two typed atomic arguments, which variant their types
// chose. That is sound only if the types decide the choice alone, whatever the values: a set that
// has met other values of those types must choose and promote as a new one does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/node_values.hpp"
#include "evaluation/signature_matching.hpp"
#include "evaluation/xaeval.hpp"
#include "parsing/query/parseutil.hpp"
#include "support/failures.hpp"
#include "toplevel/loading.hpp"
#include "toplevel/query_env.hpp"

namespace korvu {
namespace {

class signature_matching : public testing::Test {
 protected:
  sequence value_of(const std::string& text) const {
    const cexpr_ptr form = mapping::map_expr(context_.namespaces, context_.typing,
                                             parseutil::parseStringFXQueryExpr(text));
    return xaeval::eval_cexpr(env_.types, env_.bindings, env_.namespaces, form);
  }

  signature_set signatures_of(const rqname& name, std::size_t arity) const {
    return {env_.types, context_.namespaces, name, arity};
  }

  // The variant chosen and the arguments as promoted, or the error.
  static std::string choice(const signature_set& signatures, std::vector<sequence> arguments) {
    std::string text;
    std::string failure = test::failure_of([&] {
      text = std::to_string(signatures.match_function_signature(bogus_finfo, arguments)) + ":";
    });
    if (failure != "no error") return failure;
    for (const sequence& argument : arguments) {
      for (const item& each : argument) {
        text += " " + std::string(datatypes::local_name_of(each.get_atomic().type())) + " " +
                std::string(datamodel::string_of_item(each).text());
      }
      text += ";";
    }
    return text;
  }

 private:
  context_prolog context_ = toputils::load_context_string("");
  query_env env_ =
      toputils::init_query_env(context_.typing.schemaenv(), context_.namespaces, context_.module);
};

TEST_F(signature_matching, remembers_only_what_the_types_of_the_arguments_decide) {
  // Two values of each type, the second at an edge of what its type or the next holds.
  const std::vector<std::string> texts = {"xs:int(1)",
                                          "xs:int(1073741823)",
                                          "2",
                                          "xs:integer('1000000000000000000000000000000')",
                                          "0.5",
                                          "1" + std::string(400, '0') + ".5",
                                          "xs:float(1.5)",
                                          "xs:float('NaN')",
                                          "2e0",
                                          "(1e0 div 0)",
                                          "'a'",
                                          "''",
                                          "xs:untyped('1')",
                                          "xs:untyped('x')",
                                          "true()",
                                          "xs:anyURI('u')",
                                          "()",
                                          "(1, 2)"};
  std::vector<sequence> values;
  values.reserve(texts.size());
  for (const std::string& text : texts) values.push_back(value_of(text));
  std::size_t remembered = 0;
  for (const char* local :
       {"numeric-add", "numeric-mod", "numeric-unary-minus", "equal", "less-than"}) {
    SCOPED_TRACE(local);
    for (const std::size_t arity : {1, 2}) {
      const signature_set shared = signatures_of(namespaces::op_name(local), arity);
      if (shared.candidates().size() < 2) continue;
      ++remembered;
      // Each pair twice, in one order and then in the other, so that each choice is met first by
      // each value of its types.
      std::vector<std::vector<sequence>> calls;
      for (const sequence& first : values) {
        if (arity == 1) calls.push_back({first});
        for (const sequence& second : values) {
          if (arity == 2) calls.push_back({first, second});
        }
      }
      const std::size_t once = calls.size();
      for (std::size_t i = once; i-- > 0;) calls.push_back(calls[i]);
      for (const std::vector<sequence>& arguments : calls) {
        EXPECT_EQ(choice(shared, arguments),
                  choice(signatures_of(namespaces::op_name(local), arity), arguments));
      }
    }
  }
  EXPECT_GE(remembered, 3U);
}

}  // namespace
}  // namespace korvu

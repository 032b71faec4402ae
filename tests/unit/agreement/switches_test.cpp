// No switch may change an answer. The oracle is the plainest way to run a query: no optimiser, no
// static typing, no projection and no fused operations.
//
// For a longer search, set KORVU_QUERIES to the number of queries and KORVU_SEED to the first seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "datamodel/serialization.hpp"
#include "datamodel/store.hpp"
#include "evaluation/xaeval.hpp"
#include "foundations/conf.hpp"
#include "normalization/projection/path_analysis.hpp"
#include "parsing/query/parseutil.hpp"
#include "query_generator.hpp"
#include "support/scratch_file.hpp"
#include "toplevel/loading.hpp"
#include "toplevel/query_env.hpp"
#include "types/typing/typing.hpp"

namespace korvu {
namespace {

struct switches {
  const char* name;
  bool fuse = true;
  bool optimise = false;
  bool type = false;
  projection_paths (*project)(const core_module&) = nullptr;
};

constexpr switches oracle{.name = "plain", .fuse = false};
constexpr switches others[] = {
    {.name = "fused"},
    {.name = "optimised, not fused", .fuse = false, .optimise = true},
    {.name = "optimised", .optimise = true},
    {.name = "typed and optimised", .optimise = true, .type = true},
    {.name = "projected", .optimise = true, .project = path_analysis::query_path_analysis},
    {.name = "projected tightly", .project = path_analysis::query_path_analysis_optim},
};

struct outcome {
  enum { answered, failed, refused } status;
  std::string text;
};

// The store never forgets a URI, and the moment of loading decides the order of documents. So each
// run gets a file of its own.
outcome run(std::string query, const std::string& document, const switches& with) {
  static int runs = 0;
  const test::scratch_file file(std::to_string(++runs) + ".xml", document);
  constexpr std::string_view uri = test::query_generator::document_uri;
  for (std::size_t at; (at = query.find(uri)) != std::string::npos;) {
    query.replace(at, uri.size(), file.name());
  }

  conf::global_settings& settings = conf::settings();
  settings.pi_and_comments_on = settings.xquery_whitespace_on = true;
  settings.optimization_on = with.optimise;
  settings.static_typing_on = with.type;
  settings.projection_on = with.project != nullptr;

  static const query_module prelude = toputils::load_pervasive();
  const normalized_query normalized =
      mapping::mapFXQuery(parseutil::mergeFXQuery(prelude, parseutil::parseStringFXQuery(query)));
  cexpr_ptr statement = get_cexpression_from_cstatement(normalized.module.statements.at(0));

  bool is_typed = !with.type;
  try {
    if (with.project) store::add_projections(with.project(normalized.module));
    const query_env env =
        toputils::init_query_env(normalized.types, normalized.namespaces, normalized.module);
    if (with.type) typing::eval_type_cexpr(env.types, statement);
    is_typed = true;
    if (with.optimise) statement = env.rewriter.main_simplify(env.types, statement);
    const sequence result =
        xaeval::eval_cexpr(env.types, env.bindings, env.namespaces, statement, {with.fuse});
    return {outcome::answered, datamodel::serialize_value("", result)};
  } catch (const error::query& failure) {
    const bool is_refusal = !is_typed || (with.project && failure.kind() == error::Prototype_Error);
    return {is_refusal ? outcome::refused : outcome::failed, failure.what()};
  }
}

unsigned from_environment(const char* name, unsigned otherwise) {
  const char* value = std::getenv(name);
  return value ? std::stoul(value) : otherwise;
}

TEST(Switches, NeverChangeTheAnswerOfARandomQuery) {
  const unsigned first_seed = from_environment("KORVU_SEED", 0);
  const unsigned queries = from_environment("KORVU_QUERIES", 1000);
  unsigned compared[std::size(others)] = {};
  for (unsigned seed = first_seed; seed < first_seed + queries; ++seed) {
    test::query_generator generator(seed);
    const std::string document = generator.document();
    const std::string query = generator.query();
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + query + "\n" + document);

    outcome expected;
    ASSERT_NO_THROW(expected = run(query, document, oracle)) << "the query is malformed";
    for (const switches& with : others) {
      // Only fusing must keep errors too: the other switches may skip what would have failed.
      if (expected.status == outcome::failed && (with.optimise || with.project)) continue;
      const outcome actual = run(query, document, with);
      if (actual.status == outcome::refused) continue;
      EXPECT_EQ(actual.text, expected.text) << with.name;
      compared[&with - others] += expected.status == outcome::answered;
    }
  }

  for (const switches& with : others) {
    std::cout << with.name << ": " << compared[&with - others] << " answers compared\n";
    EXPECT_GT(compared[&with - others], queries / 4) << with.name;
  }
}

}  // namespace
}  // namespace korvu

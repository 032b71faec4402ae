// No switch may change an answer. The oracle is the plainest way to run a query: no optimiser, no
// static typing, no projection and no fused operations.
//
// For a longer search, set KORVU_QUERIES to the number of queries and KORVU_SEED to the first seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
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

bool passes_typing(const normalized_query& query) {
  try {
    const typing_env types = typing::type_toplevel(
        toputils::init_function_signatures(query.types, query.module), query.module);
    for (const cstatement& statement : query.module.statements) {
      if (const auto* expression = std::get_if<cexpr_ptr>(&statement.desc))
        typing::eval_type_cexpr(types, *expression);
    }
    return true;
  } catch (const error::query&) {
    return false;
  }
}

// The values of the statements, a line for each.
std::string evaluate(const normalized_query& query, const switches& with) {
  if (with.project) store::add_projections(with.project(query.module));
  const query_env env = toputils::init_query_env(query.types, query.namespaces, query.module);
  std::string values;
  for (cstatement statement : query.module.statements) {
    auto* expression = std::get_if<cexpr_ptr>(&statement.desc);
    if (expression && with.optimise)
      *expression = env.rewriter.main_simplify(env.types, *expression);
    const sequence value =
        xaeval::eval_cstatement(env.types, env.bindings, env.namespaces, statement, {with.fuse});
    values += datamodel::serialize_value("", value) + "\n";
  }
  return values;
}

// The store never forgets a URI, and the moment of loading decides the order of documents. So each
// run gets files of its own. Their names are of one length, which shows in the places of errors.
outcome run(std::string query, std::span<const std::string> documents, const switches& with) {
  static int file_number = 100'000'000;
  std::deque<test::scratch_file> files;
  for (const std::string_view uri : test::query_generator::document_uris) {
    files.emplace_back(std::to_string(++file_number) + ".xml", documents[files.size()]);
    for (std::size_t at; (at = query.find(uri)) != std::string::npos;) {
      query.replace(at, uri.size(), files.back().name());
    }
  }

  conf::global_settings& settings = conf::settings();
  settings.pi_and_comments_on = settings.xquery_whitespace_on = true;
  settings.optimization_on = with.optimise;
  settings.static_typing_on = with.type;
  settings.projection_on = with.project != nullptr;

  static const query_module prelude = toputils::load_pervasive();
  const normalized_query normalized =
      mapping::mapFXQuery(parseutil::mergeFXQuery(prelude, parseutil::parseStringFXQuery(query)));
  if (with.type && !passes_typing(normalized)) return {outcome::refused};

  outcome result{outcome::answered};
  testing::internal::CaptureStdout();
  try {
    result.text = evaluate(normalized, with);
  } catch (const error::query& failure) {
    const bool is_refusal = with.project && failure.kind() == error::Prototype_Error;
    result = {is_refusal ? outcome::refused : outcome::failed, failure.what()};
  }
  result.text += "printed: " + testing::internal::GetCapturedStdout();
  return result;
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
    const std::string documents[] = {generator.document(), generator.document()};
    const std::string query = generator.query();
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + query + "\n" + documents[0] + "\n" +
                 documents[1]);

    outcome expected;
    ASSERT_NO_THROW(expected = run(query, documents, oracle)) << "the query is malformed";
    for (const switches& with : others) {
      // Only the optimiser may skip what would have failed.
      if (expected.status == outcome::failed && with.optimise) continue;
      const outcome actual = run(query, documents, with);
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

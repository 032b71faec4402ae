// No switch may change an answer. The oracle is the plainest way to run a query: no optimiser, no
// static typing, no projection and no fast path of the linker. Each fast path is also turned off
// alone, and each pair of them is turned on alone, so that a difference points at its switches: a
// fast path may fail only beside another.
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
  link_options links = {};
  bool optimise = false;
  bool type = false;
  projection_paths (*project)(const core_module&) = nullptr;
};

// Each fast path, turned off alone.
constexpr link_options without(bool link_options::*fast_path) {
  link_options links;
  links.*fast_path = false;
  return links;
}

constexpr link_options plain = link_options::plain();

// Two fast paths, and no other.
constexpr link_options only(bool link_options::*first, bool link_options::*second) {
  link_options links = plain;
  links.*first = true;
  links.*second = true;
  return links;
}

constexpr switches oracle{.name = "plain", .links = plain};
constexpr switches others[] = {
    {.name = "fused, cells", .links = only(&link_options::fuse, &link_options::cache_invariants)},
    {.name = "fused, in place", .links = only(&link_options::fuse, &link_options::build_in_place)},
    {.name = "fused, taking", .links = only(&link_options::fuse, &link_options::take_arguments)},
    {.name = "fused, shared", .links = only(&link_options::fuse, &link_options::share_blocks)},
    {.name = "cells, in place",
     .links = only(&link_options::cache_invariants, &link_options::build_in_place)},
    {.name = "cells, taking",
     .links = only(&link_options::cache_invariants, &link_options::take_arguments)},
    {.name = "cells, shared",
     .links = only(&link_options::cache_invariants, &link_options::share_blocks)},
    {.name = "in place, taking",
     .links = only(&link_options::build_in_place, &link_options::take_arguments)},
    {.name = "in place, shared",
     .links = only(&link_options::build_in_place, &link_options::share_blocks)},
    {.name = "taking, shared",
     .links = only(&link_options::take_arguments, &link_options::share_blocks)},
    {.name = "fast"},
    {.name = "not fused", .links = without(&link_options::fuse)},
    {.name = "no invariant cells", .links = without(&link_options::cache_invariants)},
    {.name = "not built in place", .links = without(&link_options::build_in_place)},
    {.name = "no arguments taken", .links = without(&link_options::take_arguments)},
    {.name = "no shared blocks", .links = without(&link_options::share_blocks)},
    {.name = "optimised, plain", .links = plain, .optimise = true},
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
        xaeval::eval_cstatement(env.types, env.bindings, env.namespaces, statement, with.links);
    values += datamodel::serialize_value("", value) + "\n";
  }
  return values;
}

// The documents of one query, in files that every run reads. The moment of loading decides the
// order of documents, so each run loads them afresh.
class query_files {
 public:
  explicit query_files(std::span<const std::string> documents) {
    for (const std::string& document : documents) {
      files_.emplace_back(std::to_string(100'000'000 + files_.size()) + ".xml", document);
    }
  }
  ~query_files() { forget(); }

  // The query, reading these files.
  std::string named_in(std::string query) const {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const std::string_view uri = test::query_generator::document_uris[i];
      for (std::size_t at; (at = query.find(uri)) != std::string::npos;) {
        query.replace(at, uri.size(), files_[i].name());
      }
    }
    return query;
  }
  void forget() const {
    for (const test::scratch_file& file : files_) store::forget_document(file.name());
  }

 private:
  std::deque<test::scratch_file> files_;  // their names are of one length, which errors show
};

outcome run(const std::string& query, bool keeps_whitespace, const query_files& files,
            const switches& with) {
  files.forget();
  conf::global_settings& settings = conf::settings();
  settings.pi_and_comments_on = true;
  settings.xquery_whitespace_on = keeps_whitespace;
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
  constexpr unsigned progress_every = 1000;
  unsigned compared[std::size(others)] = {};
  for (unsigned seed = first_seed; seed < first_seed + queries; ++seed) {
    if (const unsigned done = seed - first_seed; done > 0 && done % progress_every == 0)
      std::cerr << done << " of " << queries << " queries compared\n";
    test::query_generator generator(seed);
    const std::string documents[] = {generator.document(), generator.document()};
    const std::string written = generator.query();
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + written + "\n" + documents[0] + "\n" +
                 documents[1]);
    const query_files files(documents);
    const std::string query = files.named_in(written);

    outcome expected;
    ASSERT_NO_THROW(expected = run(query, generator.keeps_whitespace(), files, oracle))
        << "the query is malformed";
    for (const switches& with : others) {
      // Only the optimiser may skip what would have failed.
      if (expected.status == outcome::failed && with.optimise) continue;
      const outcome actual = run(query, generator.keeps_whitespace(), files, with);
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

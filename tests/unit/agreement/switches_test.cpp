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
#include <string>
#include <vector>

#include "datamodel/serialization.hpp"
#include "datamodel/store.hpp"
#include "evaluation/xaeval.hpp"
#include "foundations/conf.hpp"
#include "foundations/memos.hpp"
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
  std::string name;
  link_options links = {};
  bool optimise = false;
  bool type = false;
  projection_paths (*project)(const core_module&) = nullptr;
};

// Every switch of the linker. The assertion beside `link_options` refuses one that `plain()` does
// not name; a switch added there belongs here too.
struct fast_path {
  const char* name;
  bool link_options::*member;
};
constexpr fast_path fast_paths[] = {
    {"fused", &link_options::fuse},
    {"cells", &link_options::cache_invariants},
    {"in place", &link_options::build_in_place},
    {"taking", &link_options::take_arguments},
    {"shared", &link_options::share_blocks},
    {"memos", &link_options::remember},
};

constexpr link_options plain = link_options::plain();
const switches oracle{.name = "plain", .links = plain};

// Each pair of fast paths on alone, then each off alone, then the stages before linking with the
// fast paths and without them.
std::vector<switches> all_but_the_oracle() {
  std::vector<switches> all;
  for (const fast_path* first = std::begin(fast_paths); first != std::end(fast_paths); ++first) {
    for (const fast_path* second = first + 1; second != std::end(fast_paths); ++second) {
      link_options links = plain;
      links.*first->member = true;
      links.*second->member = true;
      all.push_back({.name = std::string(first->name) + ", " + second->name, .links = links});
    }
  }
  all.push_back({.name = "fast"});
  for (const fast_path& off : fast_paths) {
    link_options links;
    links.*off.member = false;
    all.push_back({.name = std::string("all but ") + off.name, .links = links});
  }
  const std::vector<switches> stages = {
      {.name = "optimised, plain", .links = plain, .optimise = true},
      {.name = "optimised", .optimise = true},
      {.name = "typed and optimised", .optimise = true, .type = true},
      {.name = "typed and optimised, plain", .links = plain, .optimise = true, .type = true},
      {.name = "projected", .optimise = true, .project = path_analysis::query_path_analysis},
      {.name = "projected, plain",
       .links = plain,
       .optimise = true,
       .project = path_analysis::query_path_analysis},
      {.name = "projected tightly", .project = path_analysis::query_path_analysis_optim},
  };
  all.insert(all.end(), stages.begin(), stages.end());
  return all;
}
const std::vector<switches> others = all_but_the_oracle();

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
  // Typing and the loading of the documents see the memos' rule too, not only the linked runs.
  const memo_answers memos(with.links.remember);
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
  std::vector<unsigned> compared(others.size());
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
      compared[&with - others.data()] += expected.status == outcome::answered;
    }
  }

  for (const switches& with : others) {
    std::cout << with.name << ": " << compared[&with - others.data()] << " answers compared\n";
    EXPECT_GT(compared[&with - others.data()], queries / 4) << with.name;
  }
}

}  // namespace
}  // namespace korvu

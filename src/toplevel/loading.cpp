#include "toplevel/loading.hpp"

#include <utility>

#include "evaluation/pervasive.hpp"
#include "foundations/conf.hpp"
#include "foundations/error.hpp"
#include "foundations/monitor.hpp"
#include "parsing/query/parseutil.hpp"
#include "toplevel/pipeline_settings.hpp"

namespace korvu::toputils {
namespace {

void trace(std::string_view step) {
  if (conf::settings().debug_on) formatter::standard_output()->print("%s\n@?", step);
}

query_module load_pervasive_file() {
  try {
    return parseutil::parseFXQuery("pervasive.xq");
  } catch (const error::system&) {
    throw error::query(error::Parsing_Error, bogus_finfo, "Cannot load pervasive.xq");
  }
}

query_module load_context(query_module prelude) {
  const std::optional<std::string>& file_name = settings().context_file;
  if (!file_name) return prelude;
  trace("Parsing common context");
  return parseutil::mergeFXQuery(std::move(prelude), parseutil::parseFXQuery(*file_name));
}

context_prolog load_prolog(std::string_view step, function_ref<query_module()> parse) {
  trace(step);
  query_module prelude = load_pervasive();
  return mapping::map_prolog(parseutil::mergeFXQuery(std::move(prelude), parse()));
}

}  // namespace

query_module load_pervasive() {
  if (!conf::settings().use_builtin_pervasive) return {};
  trace("Parsing pervasives");
  const std::optional<std::string>& replacement = conf::settings().pervasive_text;
  try {
    return parseutil::parseStringFXQuery(replacement ? *replacement : pervasive::builtin_text());
  } catch (const error::system&) {
    return load_pervasive_file();
  }
}

loaded_query load_query_file(const std::string& file_name) {
  trace("Loading query files");
  query_module context = load_context(load_pervasive());
  query_module query = monitor::wrap_monitor({phase_kind::parsing},
                                             [&] { return parseutil::parseFXQuery(file_name); });
  const query_module whole = parseutil::mergeFXQuery(std::move(context), query);
  normalized_query normalized = monitor::wrap_monitor({phase_kind::normalization},
                                                      [&] { return mapping::mapFXQuery(whole); });
  return {std::move(query), std::move(normalized)};
}

context_prolog load_context_default() {
  return load_prolog("Loading default context", [] { return query_module{}; });
}

context_prolog load_context_file(const std::string& file_name) {
  return load_prolog("Loading context file", [&] { return parseutil::parseFXQuery(file_name); });
}

context_prolog load_context_string(std::string_view text) {
  return load_prolog("Loading context string", [&] { return parseutil::parseStringFXQuery(text); });
}

}  // namespace korvu::toputils

/*
 * Turns query text into normalised modules by parsing each source and mapping it as an extension
 * of what was mapped before it. The prelude goes first, then a context, and for a query file the
 * query itself. load_query_file keeps both the parsed query and the normalised whole, while the
 * load_context functions share load_prolog and differ only in the parser they hand to it.
 */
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
    // A system error becomes a query error here, so a prelude that cannot be loaded reaches
    // callers as a parsing error.
    throw error::query(error::Parsing_Error, bogus_finfo, "Cannot load pervasive.xq");
  }
}

// The prelude, then what extends it. Each resolves its names in its own namespace declarations.
context_prolog map_context(const query_module& prelude, const query_module& context) {
  return mapping::map_extension(mapping::map_prolog(prelude), context);
}

context_prolog load_prolog(std::string_view step, function_ref<query_module()> parse) {
  trace(step);
  const query_module prelude = load_pervasive();
  const query_module declarations = parse();
  // Runs before anything is mapped, so declarations on which the check throws are never
  // normalised.
  mapping::check_prolog(declarations);
  return map_context(prelude, declarations);
}

}  // namespace

query_module load_pervasive() {
  // With the setting off the prelude is an empty module, which callers map like any other.
  if (!conf::settings().use_builtin_pervasive) return {};
  trace("Parsing pervasives");
  const std::optional<std::string>& replacement = conf::settings().pervasive_text;
  try {
    // The configured text wins over the built-in one. Only an error::system leads on to the file;
    // other exceptions pass to the caller.
    return parseutil::parseStringFXQuery(replacement ? *replacement : pervasive::builtin_text());
  } catch (const error::system&) {
    return load_pervasive_file();
  }
}

loaded_query load_query_file(const std::string& file_name) {
  trace("Loading query files");
  const query_module prelude = load_pervasive();
  // Stays an empty module without a context file, so the mapping below takes the same steps either
  // way.
  query_module context;
  if (const std::optional<std::string>& context_file = settings().context_file) {
    trace("Parsing common context");
    context = parseutil::parseFXQuery(*context_file);
  }
  // Only the query's own parse counts as the parsing phase. The prelude and the context are parsed
  // outside it, though mapping them falls under normalization.
  query_module query = monitor::wrap_monitor({phase_kind::parsing},
                                             [&] { return parseutil::parseFXQuery(file_name); });
  context_prolog whole = monitor::wrap_monitor({phase_kind::normalization}, [&] {
    return mapping::map_extension(map_context(prelude, context), query);
  });
  return {std::move(query),
          {std::move(whole.namespaces), whole.typing.schemaenv(), std::move(whole.module)}};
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

// The functions that open documents. A document is loaded once for each spelling of its URI, which
// is also the name of its file, and stays in the store for the rest of the run.
#include <string>
#include <vector>

#include "datamodel/load.hpp"
#include "datamodel/serialization.hpp"
#include "datamodel/store.hpp"
#include "datamodel/validation.hpp"
#include "evaluation/builtins/family.hpp"
#include "foundations/conf.hpp"
#include "foundations/error.hpp"
#include "foundations/hashing.hpp"
#include "foundations/monitor.hpp"
#include "foundations/names/resolve.hpp"
#include "types/schema/schema.hpp"

namespace korvu::bltin {
namespace {

using loader = sequence (*)(const any_uri& uri);

sequence load_from_tree(const any_uri& uri) {
  parsed_document parsed = monitor::wrap_monitor({phase_kind::parse_document, uri.text()}, [&] {
    return parseutil::parseXML(uri.text(), blank_texts::strip);
  });
  return monitor::wrap_monitor({phase_kind::load_document, uri.text()},
                               [&] { return load::load_xml_document(uri, std::move(parsed)); });
}

sequence load_from_stream(const any_uri& uri) {
  return monitor::wrap_monitor({phase_kind::sax_parse_load_document, uri.text()}, [&] {
    event_stream events = sax::open_xml_stream_from_file(uri.text());
    return load::load_xml_document_from_sax(uri, events);
  });
}

// A name that is in the store has been checked already, which matters to a call inside a loop.
// Nothing of the query reaches a loader, so a stored document is the one that any query would load.
sequence stored_or_loaded(std::string_view name, loader load) {
  if (const sequence* stored = store::lookup_document(name)) return *stored;
  sequence loaded = load(any_uri::process_uri(name));
  store::add_document(name, loaded);
  return loaded;
}

// Whichever function opens a URI first decides how white space is loaded, with projection too.
sequence document(const call_context&, std::string_view name) {
  return stored_or_loaded(name, [](const any_uri& uri) {
    return store::was_projected(uri.text()) ? load_from_stream(uri) : load_from_tree(uri);
  });
}

void debug_line(std::string_view line) {
  if (conf::settings().debug_on) conf::settings().xml_formatter->print("%s\n@?", line);
}

sequence load_projected(const any_uri& uri, const projection_paths& paths) {
  debug_line("Lookup failed for document:");
  return monitor::wrap_monitor({phase_kind::sax_parse_load_document, uri.text()}, [&] {
    debug_line("Doing projection over document " + uri.text() + ":");
    event_stream events = sax::open_xml_stream_from_file(uri.text());
    sequence loaded = load::load_project_xml_document_from_sax(paths, uri, events);
    if (const conf::global_settings& settings = conf::settings();
        settings.print_projected_file_on) {
      settings.projected_file_formatter->flush();
      datamodel::fserialize_result(*settings.projected_file_formatter, loaded);
      settings.projected_file_formatter->flush();
    }
    return loaded;
  });
}

sequence document_sax(const call_context&, std::string_view name) {
  const conf::global_settings& settings = conf::settings();
  if (settings.debug_on) {
    debug_line("Loading document " + any_uri::process_uri(name).text() + ":");
    debug_line(store::get_projections().empty() ? "Store-projection: empty!!"
                                                : "Store-projection: not empty...");
  }
  if (const sequence* stored = store::lookup_document(name)) return *stored;
  if (const sequence* stored = store::lookup_projected_document(name)) return *stored;

  // A document that the analysis could not name has no paths, and is loaded whole.
  const projection_paths paths = path_struct::paths_of_document(store::get_projections(), name);
  if (paths.empty() || !(settings.projection_on || settings.optimized_projection_on))
    return stored_or_loaded(name, load_from_stream);
  sequence loaded = load_projected(any_uri::process_uri(name), paths);
  (path_struct::need_whole_document(paths) ? store::add_document : store::add_projected_document)(
      name, loaded);
  return loaded;
}

struct validated_document {
  schema types;  // with the root that was asked for
  sequence document;
};

// The store cannot say whether, or against what, one of its documents was validated.
std::vector<validated_document>& validations_of(std::string_view name) {
  static string_map<std::vector<validated_document>> validations;
  return validations[std::string(name)];
}

relem_symbol declared_element(const call_context& context, std::string_view written) {
  const uqname name = namespaces::uqname_element_of_string(written);
  const relem_symbol element =
      relem_symbol::intern(name.prefix, resolve::resolve_element_qname(context.namespaces, name));
  validation::require_declared_root(context.types, element, written);
  return element;
}

sequence document_validate(const call_context& context, std::string_view name,
                           std::string_view root) {
  const any_uri uri = any_uri::process_uri(name);
  schema types = context.types;
  types.root = declared_element(context, root);
  std::vector<validated_document>& earlier = validations_of(name);
  for (const validated_document& known : earlier) {
    if (known.types.root == types.root && known.types.shares_declarations_with(types))
      return known.document;
  }
  event_stream events = sax::open_xml_stream_from_file(uri.text(), error_dialect::tree);
  sequence validated = validation::validate_document(types, uri, events);
  earlier.push_back({std::move(types), validated});
  // The other functions go on returning whichever document came first.
  if (!store::lookup_document(name) && !store::was_projected(name))
    store::add_document(name, validated);
  return validated;
}

constexpr std::array table = {
    define<document>(fn_uri, "document"),
    define<document_sax>(kvu_uri, "document-sax"),
    define<document_validate>(kvu_uri, "document-validate"),
};

}  // namespace

family document_functions() { return table; }

}  // namespace korvu::bltin

// The functions that open documents. A document is loaded once for each spelling of its URI, which
// is also the name of its file, and stays in the store for the rest of the run.
#include <string>
#include <vector>

#include "datamodel/load.hpp"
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

using loader = sequence (*)(const nsenv& env, const any_uri& uri);

sequence load_from_tree(const nsenv& env, const any_uri& uri) {
  parsed_document parsed = monitor::wrap_monitor({phase_kind::parse_document, uri.text()}, [&] {
    return parseutil::parseXML(uri.text(), blank_texts::strip);
  });
  return monitor::wrap_monitor({phase_kind::load_document, uri.text()}, [&] {
    return load::load_xml_document(env, uri, std::move(parsed));
  });
}

sequence load_from_stream(const nsenv& env, const any_uri& uri) {
  return monitor::wrap_monitor({phase_kind::sax_parse_load_document, uri.text()}, [&] {
    event_stream events = sax::open_xml_stream_from_file(uri.text());
    return load::load_xml_document_from_sax(env, uri, events);
  });
}

// A name that is in the store has been checked already, which matters to a call inside a loop.
sequence stored_or_loaded(const nsenv& env, std::string_view name, loader load) {
  if (const sequence* stored = store::lookup_document(name)) return *stored;
  sequence loaded = load(env, any_uri::process_uri(name));
  store::add_document(name, loaded);
  return loaded;
}

sequence document(const call_context& context, std::string_view name) {
  return stored_or_loaded(context.namespaces, name, load_from_tree);
}

sequence document_sax(const call_context& context, std::string_view name) {
  if (const conf::global_settings& settings = conf::settings(); settings.debug_on) {
    settings.xml_formatter->print("Loading document %s:\nStore-projection: empty!!\n@?",
                                  any_uri::process_uri(name).text());
  }
  return stored_or_loaded(context.namespaces, name, load_from_stream);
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
  if (!context.types.find(element)) {
    throw error::query(error::Wrong_Args,
                       "Unknown schema element in validate:" + std::string(written));
  }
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
  sequence validated = validation::validate_document(context.namespaces, types, uri,
                                                     parseutil::parseXML(uri.text()));
  earlier.push_back({std::move(types), validated});
  // The other functions go on returning whichever document came first.
  if (!store::lookup_document(name)) store::add_document(name, validated);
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

#include "datamodel/serialization/written_names.hpp"

#include "datamodel/serialization/escaping.hpp"
#include "foundations/error.hpp"
#include "foundations/names/prefix_table.hpp"
#include "foundations/values/any_uri.hpp"

namespace korvu {
namespace {

bool needs_declaration(const namespace_uri& uri) {
  return !uri.text.empty() && !uri.is_wildcard && uri.text != namespaces::xml_uri &&
         uri.text != namespaces::xmlns_uri;
}

// Moves `plain` up to the first symbol that needs a declaration, if there is one.
template <typename Symbol>
bool finds_namespace(std::uint32_t& plain) {
  for (; plain < Symbol::count(); ++plain) {
    if (needs_declaration(Symbol{plain}.name().uri)) return true;
  }
  return false;
}

// Empty for a name that is written without one.
std::string prefix_of(const namespace_uri& uri) {
  return uri.text.empty() ? std::string() : namespaces::get_uri_prefix(uri).name;
}

std::string text_of(const rqname& name) {
  const std::string prefix = prefix_of(name.uri);
  return prefix.empty() ? name.local : prefix + ':' + name.local;
}

template <typename Written>
const Written& remember(std::vector<std::unique_ptr<Written>>& known, std::uint32_t symbol,
                        Written written) {
  if (symbol >= known.size()) known.resize(symbol + 1);
  known[symbol] = std::make_unique<Written>(std::move(written));
  return *known[symbol];
}

}  // namespace

written_names& written_names::table() {
  static written_names names;
  return names;
}

written_namespace* written_names::of(const namespace_uri& uri) {
  if (!needs_declaration(uri)) return nullptr;
  if (const auto known = namespaces_.find(uri.text); known != namespaces_.end())
    return &known->second;
  // A URI can be made from any string, so it is checked as a text would be. Readers keep the
  // references of a declaration as they are written, and refuse a value that is no URI, so a
  // namespace that they would not give back as itself is refused before anything is written.
  escaping::check_text(uri.text);
  if (!escaping::reads_back_unchanged(uri.text) || !any_uri::is_uri(uri.text))
    throw error::query(error::Datamodel, "Cannot write as XML the namespace name \"" + uri.text +
                                             "\", which would not read back as itself");
  return &namespaces_.try_emplace(uri.text, written_namespace{uri.text, prefix_of(uri)})
              .first->second;
}

bool written_names::has_namespaces() {
  return finds_namespace<relem_symbol>(plain_elements_) ||
         finds_namespace<rattr_symbol>(plain_attributes_);
}

const written_element& written_names::add(relem_symbol name) {
  const namespace_uri& uri = name.name().uri;
  const std::string text = text_of(name.name());
  return remember(elements_, name.id,
                  {of(uri), !prefix_of(uri).empty(), '<' + text + '>', "</" + text + '>'});
}

const written_attribute& written_names::add(rattr_symbol name) {
  return remember(attributes_, name.id, {of(name.name().uri), text_of(name.name()) + "=\""});
}

rattr_symbol xsi_type_name() {
  static const auto name =
      rattr_symbol::intern(namespace_prefix("xsi"), {namespace_uri(namespaces::xsi_uri), "type"});
  return name;
}

}  // namespace korvu

#include "datamodel/serialization/written_names.hpp"

#include "foundations/names/prefix_table.hpp"

namespace korvu {
namespace {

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
  if (uri.text.empty() || uri.text == namespaces::xml_uri) return nullptr;
  return &namespaces_.try_emplace(uri.text, written_namespace{uri.text, prefix_of(uri)})
              .first->second;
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

/*
 * Builds and searches namespace environments as values: an operation that adds something copies
 * the environment, which shares its map, and puts a new map or a new list of schema namespaces in
 * the copy. add_ns also reaches outside the environment, to the output prefixes of URIs, while
 * empty_nsenv and append_nsenv bind straight into the map and leave those alone.
 */
#include "foundations/names/nsenv.hpp"

#include <algorithm>

#include "foundations/error.hpp"
#include "foundations/names/prefix_table.hpp"

namespace korvu {
namespace {

namespace_binding named_binding(std::string_view prefix, std::string_view uri) {
  return {namespace_prefix(prefix), namespace_uri(uri)};
}

std::string description_of(const namespace_prefix& prefix) {
  switch (prefix.kind) {
    case DefaultElementPrefix: return "Default element namespace";
    case DefaultFunctionPrefix: return "Default function namespace";
    case WildcardPrefix: return "Wildcard namespace";
    case Prefix: break;
  }
  return "Namespace prefix " + prefix.name;
}

}  // namespace

// Does not go through add_ns, which refuses the wildcard prefix. The environment is built on the
// first call, and each call returns a copy that shares its map.
nsenv nsenv::empty_nsenv() {
  static const nsenv empty = [] {
    nsenv env;
    for (const namespace_binding& binding :
         {namespace_binding{DefaultElementPrefix, {}},
          namespace_binding{DefaultFunctionPrefix, namespace_uri(namespaces::fn_uri)},
          namespace_binding{WildcardPrefix, namespace_uri::wildcard()},
          named_binding("xml", namespaces::xml_uri),
          named_binding("xmlns", namespaces::xmlns_uri)}) {
      env.bindings_ = env.bindings_.bind(make_ref<const boxed<namespace_binding>>(binding));
    }
    return env;
  }();
  return empty;
}

nsenv nsenv::add_ns(const namespace_prefix& prefix, const namespace_uri& uri) const {
  if (prefix.kind == WildcardPrefix) {
    throw error::query(error::Internal_Error, "Cannot redefine the wildcard prefix");
  }
  // Runs even when the prefix already stands for this URI; in that case the result keeps the same
  // map.
  namespaces::add_uri_prefix(uri, prefix);
  nsenv extended = *this;
  if (const namespace_uri* bound = find(prefix); !bound || *bound != uri) {
    extended.bindings_ =
        bindings_.bind(make_ref<const boxed<namespace_binding>>(namespace_binding{prefix, uri}));
  }
  return extended;
}

nsenv nsenv::add_all_ns(std::span<const namespace_binding> bindings) const {
  nsenv extended = *this;
  for (const auto& [prefix, uri] : bindings) extended = extended.add_ns(prefix, uri);
  return extended;
}

nsenv nsenv::add_schema_ns(const namespace_uri& uri) const {
  if (is_schema_ns(uri)) return *this;
  std::vector<namespace_uri> uris;
  if (schema_namespaces_) uris = schema_namespaces_->value;
  // The old list may be shared with other environments, so only this copy of it grows.
  uris.push_back(uri);
  nsenv extended = *this;
  extended.schema_namespaces_ = make_ref<boxed<std::vector<namespace_uri>>>(std::move(uris));
  return extended;
}

// Each prefix is in the map once, so the order of the visit does not matter. The defaults from
// empty_nsenv count as bindings too: if this environment still has its empty default element
// namespace, that hides the one that `outer` declares.
nsenv nsenv::append_nsenv(const nsenv& outer) const {
  nsenv joined = outer;
  bindings_.for_each(
      [&](const shared_binding& binding) { joined.bindings_ = joined.bindings_.bind(binding); });
  if (schema_namespaces_) {
    for (const namespace_uri& uri : schema_namespaces_->value) joined = joined.add_schema_ns(uri);
  }
  return joined;
}

// The pointer leads into the shared binding, so it holds only while something keeps that binding
// alive.
const namespace_uri* nsenv::find(const namespace_prefix& prefix) const {
  const shared_binding* binding = bindings_.find(prefix);
  return binding ? &(*binding)->value.uri : nullptr;
}

const namespace_uri& nsenv::get_ns_of_prefix(const namespace_prefix& prefix) const {
  if (const namespace_uri* uri = find(prefix)) return *uri;
  throw error::query(error::Internal_Error, description_of(prefix) + " not found.");
}

bool nsenv::is_schema_ns(const namespace_uri& uri) const {
  return schema_namespaces_ && std::ranges::count(schema_namespaces_->value, uri) > 0;
}

namespace namespaces {

const std::vector<namespace_binding>& default_namespace_bindings() {
  static const std::vector<namespace_binding> bindings = {
      {DefaultElementPrefix, {}},    {DefaultFunctionPrefix, namespace_uri(fn_uri)},
      named_binding("xml", xml_uri), named_binding("xmlns", xmlns_uri),
      named_binding("xs", xs_uri),   named_binding("xsd", xsd_uri),
      named_binding("xsi", xsi_uri), named_binding("fn", fn_uri),
      named_binding("op", op_uri),   named_binding("xq", xq_uri),
      named_binding("kvu", kvu_uri),
  };
  return bindings;
}

bool is_built_in_namespace(const namespace_binding& binding) {
  return std::ranges::count(default_namespace_bindings(), binding) > 0;
}

// Each comparison holds when both sides are true or both are false. The prefix p with xml_uri
// gives false == true and fails, as does xml with another URI, while p with an ordinary URI
// passes.
bool is_right_fixed_namespace(const namespace_binding& binding) {
  const std::string_view prefix = binding.prefix.name;
  const std::string_view uri = binding.uri.text;
  return (prefix == "xml") == (uri == xml_uri) && (prefix == "xmlns") == (uri == xmlns_uri);
}

}  // namespace namespaces
}  // namespace korvu

#include "foundations/names/prefix_table.hpp"

#include <unordered_map>

#include "foundations/error.hpp"
#include "foundations/names/qname_codecs.hpp"

namespace korvu::namespaces {
namespace {

// Each URI is a name in one pool and its prefix one in another, so a URI costs little more than
// its text and its prefix's.
class output_prefixes {
 public:
  output_prefixes() {
    record(namespace_uri(xml_uri), namespace_prefix("xml"));
    record(namespace_uri(xmlns_uri), namespace_prefix("xmlns"));
    record(namespace_uri::wildcard(), WildcardPrefix);
    record(namespace_uri(xs_uri), namespace_prefix("xs"));
    record(namespace_uri(xsd_uri), namespace_prefix("xsd"));
  }

  const namespace_prefix* find(const namespace_uri& uri) const {
    if (uri.text.empty() && !uri.is_wildcard) return &bare_;
    const auto id = uris_.find_name(uri);
    return id ? &prefixes_.get_name(prefix_of_[*id]) : nullptr;
  }

  void record(const namespace_uri& uri, const namespace_prefix& wanted) {
    if (prefix_of_.size() == prefix_of_.capacity()) prefix_of_.reserve(2 * prefix_of_.size() + 8);
    const std::uint32_t prefix = take(wanted);
    uris_.add_name(uri);
    prefix_of_.push_back(prefix);
  }

  const namespace_prefix& printed(const namespace_uri& uri, const namespace_prefix& output) {
    const bool is_bare =
        output.kind == DefaultElementPrefix || output.kind == DefaultFunctionPrefix;
    if (!is_bare || &output == &bare_) return output;
    auto [entry, is_new] = printed_.try_emplace(uri, output);
    if (is_new) entry->second = prefixes_.get_name(take(output, true));
    return entry->second;
  }

  std::vector<namespace_binding> bindings() const {
    std::vector<namespace_binding> all;
    all.reserve(prefix_of_.size());
    for (std::uint32_t id = 0; id != prefix_of_.size(); ++id) {
      all.push_back({name_codec<namespace_prefix>::decode(prefixes_.bytes_of(prefix_of_[id])),
                     name_codec<namespace_uri>::decode(uris_.bytes_of(id))});
    }
    return all;
  }

 private:
  // The id of `wanted`, or of a prefix invented from it when it is taken or `invent` is set. A
  // prefix that is taken keeps its id, so a new one is the next id.
  std::uint32_t take(const namespace_prefix& wanted, bool invent = false) {
    for (;; invent = true) {
      const std::uint32_t next = prefixes_.pool_size().counter;
      if (prefixes_.add_name(invent ? new_prefix(wanted) : wanted) == next) return next;
    }
  }

  namespace_prefix new_prefix(const namespace_prefix& wanted) {
    std::string base = wanted.name;
    if (wanted.kind != Prefix) base = wanted.kind == DefaultFunctionPrefix ? "fn" : "xq";
    return namespace_prefix(base + "__" + std::to_string(invented_count_++));
  }

  namespace_prefix bare_ = DefaultElementPrefix;
  name_pool<namespace_uri> uris_;         // in the order they were met
  name_pool<namespace_prefix> prefixes_;  // those taken
  std::vector<std::uint32_t> prefix_of_;  // by URI
  // The default namespaces, with the prefixes that they print with.
  std::unordered_map<namespace_uri, namespace_prefix> printed_;
  std::size_t invented_count_ = 0;
};

output_prefixes& table() {
  static auto& prefixes = *new output_prefixes;
  return prefixes;
}

}  // namespace

void add_uri_prefix(const namespace_uri& uri, const namespace_prefix& prefix) {
  const namespace_prefix* recorded = table().find(uri);
  if (recorded && *recorded == prefix) return;
  if (!is_right_fixed_namespace({prefix, uri})) {
    if (uri.is_wildcard || prefix.kind != Prefix) return;
    throw error::query(error::URI_Error,
                       "Cannot bind built-in prefix " + prefix.name + " to URI " + uri.text);
  }
  if (!recorded) table().record(uri, prefix);
}

const namespace_prefix* find_uri_prefix(const namespace_uri& uri) { return table().find(uri); }

const namespace_prefix& get_uri_prefix(const namespace_uri& uri) {
  if (const namespace_prefix* prefix = find_uri_prefix(uri)) return *prefix;
  throw error::query(error::Internal_Error,
                     "Uri not '" + string_of_uri(uri) + "'registered in prefix table");
}

const namespace_prefix& get_printed_prefix(const namespace_uri& uri) {
  return table().printed(uri, get_uri_prefix(uri));
}

std::vector<namespace_binding> prefix_table() { return table().bindings(); }

}  // namespace korvu::namespaces

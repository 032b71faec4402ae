#include "foundations/names/prefix_table.hpp"

#include <unordered_map>
#include <unordered_set>

#include "foundations/error.hpp"

namespace korvu::namespaces {
namespace {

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
    const auto entry = by_uri_.find(uri);
    return entry == by_uri_.end() ? nullptr : &entry->second;
  }

  void record(const namespace_uri& uri, const namespace_prefix& wanted) {
    namespace_prefix prefix = wanted;
    while (!taken_.insert(prefix).second) prefix = new_prefix(wanted);
    in_order_.push_back(&*by_uri_.emplace(uri, std::move(prefix)).first);
  }

  const namespace_prefix& printed(const namespace_uri& uri, const namespace_prefix& output) {
    const bool is_bare =
        output.kind == DefaultElementPrefix || output.kind == DefaultFunctionPrefix;
    if (!is_bare || &output == &bare_) return output;
    auto [entry, is_new] = printed_.try_emplace(uri, output);
    if (!is_new) return entry->second;
    do {
      entry->second = new_prefix(output);
    } while (!taken_.insert(entry->second).second);
    return entry->second;
  }

  std::vector<namespace_binding> bindings() const {
    std::vector<namespace_binding> all;
    all.reserve(in_order_.size());
    for (const auto* entry : in_order_) all.push_back({entry->second, entry->first});
    return all;
  }

 private:
  using uri_map = std::unordered_map<namespace_uri, namespace_prefix>;

  namespace_prefix new_prefix(const namespace_prefix& wanted) {
    std::string base = wanted.name;
    if (wanted.kind != Prefix) base = wanted.kind == DefaultFunctionPrefix ? "fn" : "xq";
    return namespace_prefix(base + "__" + std::to_string(invented_count_++));
  }

  namespace_prefix bare_ = DefaultElementPrefix;
  uri_map by_uri_;
  uri_map printed_;  // the default namespaces, with the prefixes that they print with
  std::unordered_set<namespace_prefix> taken_;
  std::vector<const uri_map::value_type*> in_order_;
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
  if (const namespace_prefix* prefix = table().find(uri)) return *prefix;
  throw error::query(error::Internal_Error,
                     "Uri not '" + string_of_uri(uri) + "'registered in prefix table");
}

const namespace_prefix& get_printed_prefix(const namespace_uri& uri) {
  return table().printed(uri, get_uri_prefix(uri));
}

std::vector<namespace_binding> prefix_table() { return table().bindings(); }

}  // namespace korvu::namespaces

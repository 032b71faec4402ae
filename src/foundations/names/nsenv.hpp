// Namespace environments: which URI each prefix stands for.
//
// The bindings form a persistent map (hash_trie), so both binding and looking up take logarithmic
// time however many prefixes a document declares.
#pragma once

#include <span>
#include <vector>

#include "foundations/hash_trie.hpp"
#include "foundations/names/qname.hpp"
#include "foundations/ref.hpp"

namespace korvu {

struct namespace_binding {
  namespace_prefix prefix;
  namespace_uri uri;

  bool operator==(const namespace_binding&) const = default;
};

// Immutable and cheap to copy. A newer binding of a prefix hides the older ones.
class nsenv {
 public:
  // Binds only the wildcard, the two default prefixes, xml and xmlns.
  static nsenv empty_nsenv();

  // Also records the prefix as the URI's output prefix, unless it has one.
  [[nodiscard]] nsenv add_ns(const namespace_prefix& prefix, const namespace_uri& uri) const;
  [[nodiscard]] nsenv add_all_ns(std::span<const namespace_binding> bindings) const;
  [[nodiscard]] nsenv add_schema_ns(const namespace_uri& uri) const;
  // The bindings of this environment hide those of `outer`.
  [[nodiscard]] nsenv append_nsenv(const nsenv& outer) const;

  // Null when the prefix is not bound.
  const namespace_uri* find(const namespace_prefix& prefix) const;
  const namespace_uri& get_ns_of_prefix(const namespace_prefix& prefix) const;
  // Whether a schema was imported for the namespace.
  bool is_schema_ns(const namespace_uri& uri) const;

 private:
  using shared_binding = ref<const boxed<namespace_binding>>;
  struct prefix_of_binding {
    const namespace_prefix& operator()(const shared_binding& binding) const {
      return binding->value.prefix;
    }
  };

  hash_trie<shared_binding, prefix_of_binding> bindings_;
  ref<const boxed<std::vector<namespace_uri>>> schema_namespaces_;
};

namespace namespaces {

const std::vector<namespace_binding>& default_namespace_bindings();
bool is_built_in_namespace(const namespace_binding& binding);
// False when the binding misuses the prefix or the URI of xml or xmlns.
bool is_right_fixed_namespace(const namespace_binding& binding);

}  // namespace namespaces
}  // namespace korvu

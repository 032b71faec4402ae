// The namespace declarations in force while a document is walked from its start to its end.
//
// Each prefix has its own stack of bindings, and each written name remembers the binding under
// which it was last resolved, so a name costs the same however many declarations there are.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundations/hashing.hpp"
#include "foundations/names/nsenv.hpp"
#include "foundations/names/symbols.hpp"

namespace korvu {

class namespace_scopes {
 public:
  // A document's names are resolved by its own declarations and the xml prefix alone, whatever
  // the query that opens it declares.
  namespace_scopes();

  // Call these around each element, and `declare` in between for each of its declarations.
  void enter_element() { ++depth_; }
  void leave_element() {
    while (bindings_.back().depth == depth_) undeclare();
    --depth_;
  }
  // The empty prefix stands for the default namespace.
  void declare(std::string_view prefix, std::string_view uri);

  relem_symbol resolve(uelem_symbol name) { return resolve(name, elements_); }
  rattr_symbol resolve(uattr_symbol name) { return resolve(name, attributes_); }

  // Null if the prefix is not bound. Interns nothing.
  const namespace_uri* find(std::string_view prefix) const {
    return prefix.empty() ? bindings_[in_force_.front()].uri : find_prefix(prefix);
  }
  // An environment that is right about the prefix of `qname`, or about its lack of one.
  const nsenv& environment_for(std::string_view qname) const;

 private:
  struct binding {
    nsenv environment;         // the outer one and this binding
    const namespace_uri* uri;  // in the environment
    std::uint64_t serial;
    std::size_t depth;
    std::uint32_t prefix;
    std::uint32_t hidden;  // the binding of the same prefix that was in force before
  };
  struct resolution {
    std::uint64_t serial = UINT64_MAX;
    std::uint32_t prefix = 0;
    std::uint32_t symbol = 0;
  };

  template <name_role Role>
  resolved_symbol<Role> resolve(unresolved_symbol<Role> name, std::vector<resolution>& known) {
    if (name.id < known.size()) {
      const resolution& last = known[name.id];
      if (last.serial == bindings_[in_force_[last.prefix]].serial) return {last.symbol};
    }
    return resolve_anew(name, known);
  }
  template <name_role Role>
  resolved_symbol<Role> resolve_anew(unresolved_symbol<Role> name, std::vector<resolution>& known);
  const namespace_uri* find_prefix(std::string_view prefix) const;
  const binding& binding_of(std::string_view prefix) const;
  std::uint32_t number_of(std::string_view prefix);
  void undeclare();

  std::vector<binding> bindings_;  // innermost last; the first binds only xml and xmlns
  name_pool<std::string> prefix_numbers_;
  std::vector<std::uint32_t> in_force_;  // by prefix number, an index into bindings_
  std::vector<resolution> elements_;     // by unresolved symbol
  std::vector<resolution> attributes_;
  std::uint64_t last_serial_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace korvu

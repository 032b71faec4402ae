// The namespace bindings in force at the element that is being written.
//
// A binding is kept when the element had it in its source, declared on it or inherited: content
// such as xsi:type="p:t" may need it, so a name never takes its prefix for another namespace.
// Other bindings are the writer's own, made for names, and a later name may rebind them.
//
// Prefixes and URIs are numbered as they are met, and the bindings are arrays by number. Each
// binding records what it hid, so leaving an element undoes its bindings in the time that making
// them took, and a lookup costs the same however many bindings there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/names/pool.hpp"

namespace korvu {

class written_scope {
 public:
  static constexpr std::uint32_t none = UINT32_MAX;
  // The numbers of the empty prefix, which stands for the default namespace, and of no namespace.
  static constexpr std::uint32_t no_prefix = 0;
  static constexpr std::uint32_t no_namespace = 0;

  struct bound {
    std::uint32_t uri = none;
    bool is_kept = false;
  };

  written_scope() : prefixes_({""}), uris_({""}) {}

  // The numbers stay for the writer's life; the texts, until the next number is made.
  std::uint32_t prefix_number(std::string_view prefix) { return prefixes_.add_bytes(prefix); }
  std::uint32_t uri_number(std::string_view uri) { return uris_.add_bytes(uri); }
  std::string_view prefix_text(std::uint32_t prefix) const { return prefixes_.bytes_of(prefix); }
  std::string_view uri_text(std::uint32_t uri) const { return uris_.bytes_of(uri); }

  bool empty() const { return log_.empty(); }
  // Null when the prefix is not bound.
  bound* find(std::uint32_t prefix) {
    return prefix < by_prefix_.size() && by_prefix_[prefix].uri != none ? &by_prefix_[prefix]
                                                                        : nullptr;
  }
  // A default namespace that is not bound is no namespace.
  bool binds(std::uint32_t prefix, std::uint32_t uri) {
    const bound* found = find(prefix);
    return found ? found->uri == uri : prefix == no_prefix && uri == no_namespace;
  }
  // The prefix, not the empty one, that was bound last to the URI, if it still is; `none`
  // otherwise.
  std::uint32_t prefix_of(std::uint32_t uri);

  void bind(std::uint32_t prefix, std::uint32_t uri, bool is_kept);
  // Keeps the binding of a prefix that is bound.
  void keep(std::uint32_t prefix);
  std::size_t mark() const { return log_.size(); }
  void undo(std::size_t mark);

 private:
  struct change {
    std::uint32_t prefix;
    bound hidden;
    std::uint32_t uri;
    std::uint32_t hidden_prefix;  // of the URI
    bool keeps_prefix_of;         // the binding was there and became kept, or is the default one
  };

  name_pool<std::string> prefixes_;
  name_pool<std::string> uris_;
  std::vector<bound> by_prefix_;
  std::vector<std::uint32_t> by_uri_;
  std::vector<change> log_;
};

}  // namespace korvu

// The namespace bindings in force at the element that is being written.
//
// A binding is kept when the element had it in its source, declared on it or inherited: content
// such as xsi:type="p:t" may need it, so a name never takes its prefix for another namespace.
// Other bindings are the writer's own, made for names, and a later name may rebind them.
//
// Each binding records what it hid, so leaving an element undoes its bindings in the time that
// making them took, and a lookup costs the same however many bindings there are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/hashing.hpp"

namespace korvu {

class written_scope {
 public:
  struct bound {
    std::string uri;  // empty for a default namespace that is no namespace
    bool is_kept;
  };

  bool empty() const { return by_prefix_.empty(); }
  // Null when the prefix is not bound. The empty prefix stands for the default namespace.
  const bound* find(std::string_view prefix) const;
  bool binds(std::string_view prefix, std::string_view uri) const {
    const bound* found = find(prefix);
    return found ? found->uri == uri : prefix.empty() && uri.empty();
  }
  // The prefix that was bound last to `uri`, if it still is; null for none. It stays valid until
  // the binding is undone.
  const std::string* prefix_of(std::string_view uri) const;

  // Returns the prefix as the scope holds it, valid until the binding is undone.
  const std::string& bind(std::string_view prefix, std::string_view uri, bool is_kept);
  std::size_t mark() const { return log_.size(); }
  void undo(std::size_t mark);

 private:
  struct change {
    std::string prefix;
    std::string uri;
    std::optional<bound> hidden;
    std::optional<std::string> hidden_prefix;  // of the URI
  };

  string_map<bound> by_prefix_;
  string_map<std::string> by_uri_;
  std::vector<change> log_;
};

}  // namespace korvu

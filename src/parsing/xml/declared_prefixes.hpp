// The namespace declarations of the open elements, as the reader meets them, so that a start tag
// whose names use a prefix that nothing declares, or whose attributes share an expanded name, is
// refused where it stands.
//
// A table leads from each prefix to its innermost binding, which remembers the binding that it
// hides, so a lookup costs the same however deep the document is and however much it declares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/hashing.hpp"

namespace korvu {

class declared_prefixes {
 public:
  // Ends the bindings that were made at `depth` or deeper.
  void leave(std::size_t depth) {
    if (!bindings_.empty() && bindings_.back().depth >= depth) leave_bindings(depth);
  }
  // The empty prefix stands for the default namespace.
  void declare(std::size_t depth, std::string_view prefix, std::string_view uri);
  // Null where the prefix is not bound. The xml prefix always is. The prefix must not be empty.
  const std::string* find(std::string_view prefix) {
    remembered& last =
        remembered_[(prefix.size() ^ static_cast<unsigned char>(prefix[0])) % remembered_.size()];
    if (last.version == version_ && is_same(last.prefix, prefix)) return last.uri;
    last.prefix.assign(prefix);
    last.uri = look_up(prefix);
    last.version = version_;
    return last.uri;
  }

 private:
  // A document uses a few prefixes many times, so the last answers for some are kept until the
  // bindings change.
  struct remembered {
    std::string prefix;
    const std::string* uri = nullptr;
    std::uint64_t version = 0;
  };
  using slot = std::pair<const std::string, std::uint32_t>;
  struct binding {
    std::size_t depth;
    std::string uri;
    slot* prefix;
    std::uint32_t hidden;
  };

  // Prefixes are short, so a loop beats a call.
  static bool is_same(std::string_view one, std::string_view other) {
    if (one.size() != other.size()) return false;
    for (std::size_t i = 0; i < one.size(); ++i)
      if (one[i] != other[i]) return false;
    return true;
  }
  void leave_bindings(std::size_t depth);
  const std::string* look_up(std::string_view prefix) const;

  std::array<remembered, 8> remembered_;
  std::uint64_t version_ = 1;      // changes with the bindings
  std::vector<binding> bindings_;  // innermost last
  // By prefix, the number of its innermost binding, counted from 1; 0 where it has none.
  string_map<std::uint32_t> innermost_;
};

}  // namespace korvu

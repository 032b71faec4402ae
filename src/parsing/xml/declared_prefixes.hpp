// The namespace declarations of the open elements, as the reader meets them, so that a start tag
// whose names use a prefix that nothing declares, or whose attributes share an expanded name, is
// refused where it stands.
//
// Prefixes are numbered in a pool, and each number leads to its innermost binding, which
// remembers the binding that it hides; the URIs lie end to end in one buffer. So a declaration
// allocates nothing of its own, and a lookup costs the same however deep the document is and
// however much it declares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/names/pool.hpp"

namespace korvu {

class declared_prefixes {
 public:
  // Ends the bindings that were made at `depth` or deeper.
  void leave(std::size_t depth) {
    if (!bindings_.empty() && bindings_.back().depth >= depth) leave_bindings(depth);
  }
  // The empty prefix stands for the default namespace.
  void declare(std::size_t depth, std::string_view prefix, std::string_view uri);
  // Nothing where the prefix is not bound; the xml prefix always is. The prefix must not be empty.
  // The URI is valid until the next declaration.
  std::optional<std::string_view> find(std::string_view prefix) {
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
    std::optional<std::string_view> uri;
    std::uint64_t version = 0;
  };
  struct binding {
    std::size_t depth;
    std::size_t uri_start;  // in uris_
    std::size_t uri_size;
    std::uint32_t prefix;
    std::uint32_t hidden;  // the number of the binding that it hides, counted from 1
  };

  // Prefixes are short, so a loop beats a call.
  static bool is_same(std::string_view one, std::string_view other) {
    if (one.size() != other.size()) return false;
    for (std::size_t i = 0; i < one.size(); ++i)
      if (one[i] != other[i]) return false;
    return true;
  }
  void leave_bindings(std::size_t depth);
  std::optional<std::string_view> look_up(std::string_view prefix) const;

  std::array<remembered, 8> remembered_;
  std::uint64_t version_ = 1;      // changes with the bindings
  std::vector<binding> bindings_;  // innermost last
  std::string uris_;
  name_pool<std::string> prefixes_;
  // By prefix, the number of its innermost binding, counted from 1; 0 where it has none.
  std::vector<std::uint32_t> innermost_;
};

}  // namespace korvu

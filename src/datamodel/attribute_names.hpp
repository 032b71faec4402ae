// The rule that the attributes of one element have distinct expanded names.
#pragma once

#include <cstdint>
#include <vector>

#include "foundations/names/symbols.hpp"

namespace korvu {

// Checks the attributes of one element after another, each in constant time.
class attribute_names {
 public:
  void start_element() { ++element_; }

  // Throws a Datamodel error if the element already has the name.
  void add(rattr_symbol name) {
    if (name.id >= last_owner_.size()) last_owner_.resize(name.id + 1);
    if (last_owner_[name.id] == element_) throw_duplicate(name);
    last_owner_[name.id] = element_;
  }

 private:
  [[noreturn]] static void throw_duplicate(rattr_symbol name);

  std::vector<std::uint64_t> last_owner_;  // by symbol
  std::uint64_t element_ = 1;
};

}  // namespace korvu

// Copies the many short texts of typed values into shared blocks, so that each costs its own bytes
// rather than a block of its own. A value keeps its block alive, as any borrowed text does.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "foundations/values/atomic_value.hpp"

namespace korvu::validation {

class text_arena {
 public:
  // A value of the textual `type`.
  atomic_value copy(atomic_type type, std::string_view text) {
    if (text.empty() || text.size() > block_size / 16) return atomic_value::copy_text(type, text);
    if (text.size() > room_) start_block();
    char* const copied = next_;
    std::memcpy(copied, text.data(), text.size());
    next_ += text.size();
    room_ -= text.size();
    return block_.share_text(type, {copied, text.size()});
  }

 private:
  static constexpr std::size_t block_size = 64 * 1024;

  // The bytes of a block are written as values take them, each before any value borrows it.
  void start_block() {
    block_ =
        atomic_value::write_text(AtomicString, block_size, [&](char* bytes) { next_ = bytes; });
    room_ = block_size;
  }

  atomic_value block_;
  char* next_ = nullptr;
  std::size_t room_ = 0;
};

}  // namespace korvu::validation

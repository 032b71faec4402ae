// Turns the names of one document into symbols.
//
// A document repeats a few short names very often. A name of up to 16 bytes is told from every
// other by its length and two machine words, so those are looked up in a small table first. The
// others go to the pool, which keeps no more than their bytes, however many there are.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "foundations/assertion.hpp"
#include "foundations/hashing.hpp"
#include "foundations/names/symbols.hpp"

namespace korvu {

template <name_role Role>
class name_cache {
 public:
  // `name` is a qualified name as written.
  unresolved_symbol<Role> intern(std::string_view name) {
    // An empty name would be read from before its text, and taken for the slots not yet filled.
    KORVU_ASSERT(!name.empty());
    if (name.size() > 2 * sizeof(std::uint64_t)) return look_up(name);
    const key wanted = key_of(name);
    const std::uint64_t hash = (wanted.head + wanted.size + wanted.tail * 31) * 0x9e3779b97f4a7c15;
    slot& found = recent_[hash >> (64 - table_bits)];
    if (found.name != wanted) [[unlikely]]
      found = {wanted, look_up(name)};
    return found.symbol;
  }

 private:
  static constexpr int table_bits = 8;

  struct key {
    std::uint64_t head;
    std::uint64_t tail;
    std::size_t size;

    bool operator==(const key&) const = default;
  };
  struct slot {
    key name;
    unresolved_symbol<Role> symbol;
  };

  // The first and the last word, which overlap if the name is shorter than two.
  template <typename Word>
  static key ends_of(std::string_view name) {
    Word head;
    Word tail;
    std::memcpy(&head, name.data(), sizeof(Word));
    std::memcpy(&tail, name.data() + name.size() - sizeof(Word), sizeof(Word));
    return {head, tail, name.size()};
  }
  static key key_of(std::string_view name) {
    if (name.size() >= 8) return ends_of<std::uint64_t>(name);
    if (name.size() >= 4) return ends_of<std::uint32_t>(name);
    return name.size() >= 2 ? ends_of<std::uint16_t>(name) : ends_of<std::uint8_t>(name);
  }

  [[gnu::noinline]] static unresolved_symbol<Role> look_up(std::string_view name) {
    return unresolved_symbol<Role>::intern(namespaces::uqname_element_of_string(name));
  }

  std::array<slot, 1 << table_bits> recent_{};
};

}  // namespace korvu

// Name pools: each distinct name gets the next id, counted from 0, and keeps it.
//
// A document may bring a million distinct names, so a name costs little more than its bytes. All
// names lie end to end in one buffer, as their codec writes them, and an open table of ids
// (open_table.hpp), at most three quarters full, finds them again. Large arrays take huge pages,
// since lookups land anywhere in them. The name as an object is made only when it is first asked
// for, and is then kept in a slot of its own, so a reference to it stays valid for as long as the
// pool lives. The slots come in blocks of a hundred, each made when one of its names is first asked
// for: the "array size" of the figures counts them, made or not.
//
// Invariants: starts_ has one entry more than there are names, and bytes_ ends where its last
// entry says; every id is in the table exactly once; there is a place for the block of every id.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundations/growable_array.hpp"
#include "foundations/open_table.hpp"

namespace korvu {

struct pool_figures {
  std::size_t counter;
  std::size_t table_size;
  std::size_t array_size;
};

// How a kind of name is written into a pool's buffer and read back. The bytes of two names are
// equal exactly when the names are.
template <typename Name>
struct name_codec;

template <>
struct name_codec<std::string> {
  static void encode(std::string& out, const std::string& name) { out += name; }
  static std::string decode(std::string_view bytes) { return std::string(bytes); }
};

template <typename Name>
class name_pool {
 public:
  using codec = name_codec<Name>;

  name_pool(std::initializer_list<Name> first_names = {}) {
    starts_.push_back(0);
    for (const Name& name : first_names) add_name(name);
  }
  name_pool(const name_pool&) = delete;
  name_pool& operator=(const name_pool&) = delete;

  std::uint32_t add_name(const Name& name) { return add_bytes(encoded(name)); }

  // `bytes` as the codec writes a name.
  std::uint32_t add_bytes(std::string_view bytes) {
    const std::uint32_t tag = tag_of(bytes);
    if (const auto id = find(bytes, tag)) return *id;
    const std::uint32_t id = count();
    // So that the table, a power of two at most three quarters full, needs no more than 32 bits
    // of a tag to place an entry.
    if (id == UINT32_MAX / 2 || bytes_.size() + bytes.size() > UINT32_MAX)
      throw std::length_error("Too many names");
    // Everything that may fail to allocate comes before the name is counted.
    if (id == 100 * slots_.size()) slots_.emplace_back();
    table_.reserve(id + 1);
    if (starts_.size() == starts_.capacity()) starts_.reserve(2 * starts_.size());
    bytes_.append(std::span(bytes.data(), bytes.size()));
    starts_.push_back(bytes_.size());
    table_.take(tag) = entry_of(id, tag);
    KORVU_ASSERT(table_.size() == count() && starts_.back() == bytes_.size());
    return id;
  }

  std::optional<std::uint32_t> find_bytes(std::string_view bytes) const {
    return find(bytes, tag_of(bytes));
  }

  std::string_view bytes_of(std::uint32_t id) const {
    check(id);
    return stored(id);
  }

  const Name& get_name(std::uint32_t id) const {
    check(id);
    std::unique_ptr<slot_block>& block = slots_[id / 100];
    if (!block) block = std::make_unique<slot_block>();
    std::unique_ptr<const Name>& made = (*block)[id % 100];
    if (!made) made = std::make_unique<const Name>(codec::decode(stored(id)));
    return *made;
  }

  std::optional<std::uint32_t> find_name(const Name& name) const {
    return find_bytes(encoded(name));
  }
  bool exists_name(const Name& name) const { return find_name(name).has_value(); }
  pool_figures pool_size() const {
    return {count(), count(), 100 * std::max<std::size_t>(slots_.size(), 1)};
  }

  // Forgets every name.
  void init_pool() {
    bytes_.truncate(0);
    starts_.truncate(1);
    table_.clear();
    slots_.clear();
  }

 private:
  using slot_block = std::array<std::unique_ptr<const Name>, 100>;

  std::uint32_t count() const { return starts_.size() - 1; }

  void check(std::uint32_t id) const {
    if (id >= count()) throw std::out_of_range("No name has this id");
  }

  std::string_view stored(std::uint32_t id) const {
    return {bytes_.data() + starts_[id], starts_[id + 1] - starts_[id]};
  }

  std::string_view encoded(const Name& name) const {
    scratch_.clear();
    codec::encode(scratch_, name);
    return scratch_;
  }

  static std::uint32_t tag_of(std::string_view bytes) {
    return hash_tag(std::hash<std::string_view>{}(bytes));
  }

  // An entry holds the id plus one, and above it the tag of the name, so the table grows without
  // reading a name.
  static std::uint64_t entry_of(std::uint32_t id, std::uint32_t tag) {
    return std::uint64_t{tag} << 32 | (std::uint64_t{id} + 1);
  }

  struct layout {
    static bool is_free(std::uint64_t entry) { return entry == 0; }
    static std::uint32_t tag_of(std::uint64_t entry) { return entry >> 32; }
    static constexpr std::size_t load = 3;
  };

  std::optional<std::uint32_t> find(std::string_view bytes, std::uint32_t tag) const {
    const std::uint64_t* entry = table_.find(tag, [&](std::uint64_t candidate) {
      return stored(static_cast<std::uint32_t>(candidate - 1)) == bytes;
    });
    if (!entry) return std::nullopt;
    return static_cast<std::uint32_t>(*entry - 1);
  }

  growable_array<char> bytes_;
  growable_array<std::uint32_t> starts_;
  open_table<std::uint64_t, layout, growable_array<std::uint64_t>> table_;  // 0 for a free place
  mutable std::vector<std::unique_ptr<slot_block>> slots_;
  mutable std::string scratch_;
};

}  // namespace korvu

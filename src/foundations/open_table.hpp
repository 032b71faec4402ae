// A hash table of plain slots in one array, found by open addressing: a look-up starts at the slot
// that the hash places it in and walks on, one slot at a time, to the first free one. A hit or a
// miss costs about one cache miss, where a table of nodes takes several.
//
// A slot keeps 32 bits of its hash, its tag, which the layout reads back. The leading bits of the
// tag place a slot, so the table grows without hashing a key again, and the whole tag passes over
// most other keys without a look at them. Tags come from `hash_tag`, which mixes every bit of a
// hash into them, so keys whose hashes differ only in their low bits still spread out.
//
// Invariants: the array is empty or its size is a power of two; at most `Layout::load` quarters of
// it is taken, so a free slot ends every walk; a taken slot lies on the walk from the place of its
// tag, with no free slot between.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundations/assertion.hpp"

namespace korvu {

// The leading 32 bits of a 64-bit hash after a multiply-xorshift finaliser.
inline std::uint32_t hash_tag(std::uint64_t hash) {
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccd;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53;
  hash ^= hash >> 33;
  return static_cast<std::uint32_t>(hash >> 32);
}

// `Layout` gives `static bool is_free(const Slot&)`, `static std::uint32_t tag_of(const Slot&)`,
// and `static constexpr std::size_t load`, the quarters of the array that may be taken. A slot
// that the array makes is free. `Array` is a std::vector or a growable_array.
template <typename Slot, typename Layout, typename Array = std::vector<Slot>>
class open_table {
 public:
  static_assert(Layout::load >= 1 && Layout::load <= 3);

  std::size_t size() const { return size_; }
  std::size_t slot_count() const { return slots_.size(); }

  // Makes room for `count` slots in all, so that taking them does not grow the array.
  void reserve(std::size_t count) {
    check_filled();
    if (4 * count > Layout::load * slots_.size()) rebuild(count);
  }

  // The taken slot of that tag that `matches`, or null.
  template <typename Matches>
  const Slot* find(std::uint32_t tag, Matches matches) const {
    check_filled();
    if (slots_.empty()) return nullptr;
    for (std::size_t at = place_of(tag);; at = next(at)) {
      const Slot& slot = slots_[at];
      if (Layout::is_free(slot)) return nullptr;
      if (Layout::tag_of(slot) == tag && matches(slot)) return &slot;
    }
  }

  // The taken slot of that tag that `matches`, and false; or else the free slot where it belongs,
  // now counted as taken, and true. The caller fills a new slot with that tag before anything else
  // reads the table.
  template <typename Matches>
  std::pair<Slot*, bool> find_or_take(std::uint32_t tag, Matches matches) {
    reserve(size_ + 1);
    std::size_t at = place_of(tag);
    for (; !Layout::is_free(slots_[at]); at = next(at)) {
      Slot& slot = slots_[at];
      if (Layout::tag_of(slot) == tag && matches(slot)) return {&slot, false};
    }
    ++size_;
    given_ = {at, tag};
    return {&slots_[at], true};
  }

  // The free slot for a key that is known not to be in the table, counted as taken; as above.
  Slot& take(std::uint32_t tag) {
    reserve(size_ + 1);
    ++size_;
    Slot& slot = free_slot(tag);
    given_ = {static_cast<std::size_t>(&slot - slots_.data()), tag};
    return slot;
  }

  // Asks for the memory of the slot where a look-up of the tag starts. GCC leaves out a prefetch
  // that a test of the size guards, and one of no array at all is harmless.
  void fetch(std::uint32_t tag) const { __builtin_prefetch(slots_.data() + place_of(tag)); }

  template <typename Visit>
  void for_each(Visit visit) const {
    check_filled();
    for (std::size_t at = 0; at < slots_.size(); ++at) {
      if (!Layout::is_free(slots_[at])) visit(slots_[at]);
    }
  }

  void clear() {
    slots_ = Array();
    bits_ = 0;
    size_ = 0;
    given_ = {};
  }

 private:
  std::size_t place_of(std::uint32_t tag) const { return bits_ == 0 ? 0 : tag >> (32 - bits_); }
  std::size_t next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }

  // A slot that was given out as free must hold its tag by the next call, or a walk would stop at
  // it and lose the keys beyond.
  void check_filled() const {
    KORVU_ASSERT(given_.at == no_slot || (!Layout::is_free(slots_[given_.at]) &&
                                          Layout::tag_of(slots_[given_.at]) == given_.tag));
  }

  Slot& free_slot(std::uint32_t tag) {
    std::size_t at = place_of(tag);
    while (!Layout::is_free(slots_[at])) at = next(at);
    return slots_[at];
  }

  // To the smallest power of two, of 16 slots at least, that holds `count` within the load.
  void rebuild(std::size_t count) {
    unsigned bits = std::max(bits_, 4U);
    while (Layout::load * (std::size_t{1} << bits) < 4 * count) {
      // A tag of 32 bits places a slot among at most 2^32.
      if (++bits > 32) throw std::length_error("open_table");
    }
    Array grown;
    grown.resize(std::size_t{1} << bits);
    Array old = std::exchange(slots_, std::move(grown));
    bits_ = bits;
    for (std::size_t at = 0; at < old.size(); ++at) {
      if (Layout::is_free(old[at])) continue;
      Slot& moved = free_slot(Layout::tag_of(old[at]));
      moved = std::move(old[at]);
    }
    given_ = {};
  }

  Array slots_;
  unsigned bits_ = 0;  // the array has 1 << bits_ slots, or none
  std::size_t size_ = 0;
  static constexpr std::size_t no_slot = SIZE_MAX;
  struct given_slot {
    std::size_t at = no_slot;
    std::uint32_t tag = 0;
  } given_;  // the last slot given out to be filled
};

}  // namespace korvu

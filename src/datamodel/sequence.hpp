// A sequence of items.
//
// Zero or one item lies in the sequence itself. More lie in a block that several sequences may
// share, each seeing its own run of it: a tail or a slice is a shared run that starts later or ends
// earlier. The block knows which of its slots hold items, and may have free slots at both ends. A
// sequence whose run ends where the items end appends by filling the next slots in place, even
// while others share the block, because no other sequence sees past the end of its own run;
// likewise items put before a run that starts where the items start go into the free slots there.
// Any other change happens to a copy, unless the block has one owner.
//
// A block that runs out of room at an end is replaced by one with as much room again there, and at
// the other end too if that end has grown before, so that growing at either end, or at both, costs
// constant time per item over all. Items move between blocks by their move constructor.
//
// Invariants: a block's items [first, filled) are alive, filled never exceeds the capacity, and
// every run lies between the two. Items outside every run stay alive until their block goes or has
// one owner. With blocks_may_be_shared() off, a sequence writes only into a block that it alone
// holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <utility>

#include "datamodel/item.hpp"
#include "foundations/assertion.hpp"
#include "foundations/block_sharing.hpp"

namespace korvu {

class sequence {
 public:
  using value_type = item;
  using iterator = const item*;
  using const_iterator = const item*;

  sequence() {}  // NOLINT(modernize-use-equals-default): the union rules the default out
  sequence(item only) : only_(std::move(only)), size_(1) {}
  sequence(std::initializer_list<item> items) : sequence(std::span(items.begin(), items.end())) {}
  explicit sequence(std::span<const item> items) : sequence() { append(items); }
  sequence(const sequence& other) { copy_from(other); }
  sequence(sequence&& other) noexcept { take_from(other); }
  ~sequence() { release(); }

  sequence& operator=(sequence other) noexcept {
    release();
    take_from(other);
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const item* data() const {
    return has_block() ? shared_.items->items() + shared_.offset : &only_;
  }
  const item* begin() const { return data(); }
  const item* end() const { return data() + size_; }
  const item& operator[](std::size_t index) const { return data()[index]; }
  const item& front() const { return data()[0]; }
  const item& back() const { return data()[size_ - 1]; }
  // The items from `start` on. Like an iterator, this is valid until the sequence changes.
  std::span<const item> from(std::size_t start) const { return {data() + start, size_ - start}; }

  // These two throw Empty_Sequence for the empty sequence.
  const item& head() const;
  sequence tail() const;
  // The items from `start` on, at most `count` of them. A run that is a good part of its block
  // shares it; a short one is copied, so that it does not keep a long block alive.
  sequence slice(std::size_t start, std::size_t count = SIZE_MAX) const;
  // Throws Not_A_Singleton_Sequence_Error unless there is exactly one item.
  const item& single() const {
    if (size_ != 1) [[unlikely]]
      throw_not_single();
    return front();
  }

  void push_back(item added) {
    new (next_slot()) item(std::move(added));
    grow_by(1);
  }
  // An empty sequence shares the block of `more` rather than grow.
  void append(const sequence& more) {
    if (more.size_ == 1) {
      push_back(more.front());
    } else if (!more.empty()) {
      append_several(more);
    }
  }
  // Takes the items of `more`, and its block if this sequence is empty.
  void append(sequence&& more) {
    if (empty() && more.size_ > capacity_) {
      *this = std::move(more);
    } else {
      append(more);
      if (&more != this) more = sequence();
    }
  }
  // `more` must not lie in this sequence.
  void append(std::span<const item> more);

  // Keeps the first `size` items, and the room of the others.
  void truncate(std::size_t size) {
    if (size >= size_) return;
    if (has_block()) return truncate_block(size);
    only_.~item();
    size_ = 0;
  }
  void pop_back() { truncate(size_ - 1); }
  void clear() { truncate(0); }
  void reserve(std::size_t capacity);

  // The items, to be changed in place.
  std::span<item> edit();

  // A test of each item, named by a number, remembers the last run of a block that passed it, so
  // that a test of another run of the same block need not look at those items again. The items
  // from `start` on that are not known to pass are those before that run and those after it.
  std::pair<std::span<const item>, std::span<const item>> not_yet_passed(std::uint32_t test,
                                                                         std::size_t start) const;
  // Remembers that the items from `start` on passed the test. Test 0 is the one below.
  void passed(std::uint32_t test, std::size_t start) const;
  // Whether no item is a node.
  bool holds_no_node() const;

 private:
  // Followed by its items.
  struct block {
    std::size_t references;
    std::size_t first;
    std::size_t filled;
    // Whether items have been put before, or after, the run of the block that this one replaced.
    bool grows_before;
    bool grows_after;

    item* items() { return reinterpret_cast<item*>(this + 1); }
  };
  static_assert(sizeof(block) % alignof(item) == 0);
  struct run {
    block* items;
    std::uint32_t offset;
  };

  bool has_block() const { return capacity_ != 0; }
  std::size_t run_end() const { return shared_.offset + size_; }
  // Whether this sequence may write into the free slots of its block.
  bool may_write() const { return shared_.items->references == 1 || blocks_may_be_shared(); }
  // Whether `count` more items fit in place after the run.
  bool can_extend(std::size_t count) const {
    return run_end() == shared_.items->filled && shared_.items->filled + count <= capacity_ &&
           may_write();
  }
  // Whether `count` items fit in place before the run.
  bool can_put_before(std::size_t count) const {
    return shared_.offset == shared_.items->first && shared_.items->first >= count && may_write();
  }

  item* next_slot() {
    if (!has_block() && size_ == 0) return &only_;
    if (!has_block() || !can_extend(1)) [[unlikely]]
      make_room(1);
    return shared_.items->items() + run_end();
  }
  // Counts items just constructed after the run.
  void grow_by(std::size_t count) {
    size_ += count;
    if (!has_block()) return;
    shared_.items->filled = run_end();
    KORVU_ASSERT(shared_.items->filled <= capacity_);
  }

  // Shares a run of at least two items of `whole`.
  sequence(const sequence& whole, std::size_t start, std::size_t count) {
    share(whole, whole.shared_.offset + start);
    size_ = static_cast<std::uint32_t>(count);
    KORVU_ASSERT(run_end() <= shared_.items->filled);
  }

  // These two require that this sequence holds nothing.
  void copy_from(const sequence& other) {
    size_ = other.size_;
    if (size_ == 1) {
      new (&only_) item(other.front());
    } else if (size_ > 1) {
      share(other, other.shared_.offset);
    }
  }
  // Requires that `other` has a block.
  void share(const sequence& other, std::size_t offset) {
    capacity_ = other.capacity_;
    shared_ = {other.shared_.items, static_cast<std::uint32_t>(offset)};
    ++shared_.items->references;
  }
  // GCC cannot see that `only_` holds an item whenever a sequence without a block is not empty.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  void take_from(sequence& other) noexcept {
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    if (has_block()) {
      shared_ = other.shared_;
    } else if (size_ != 0) {
      new (&only_) item(std::move(other.only_));  // what is left behind owns nothing
    }
  }
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  void release() noexcept {
    if (has_block()) {
      release_block();
    } else if (size_ != 0) {
      only_.~item();
    }
  }

  [[noreturn]] static void throw_not_single();
  void release_block() noexcept;
  // Makes room for `count` more items after the run.
  void make_room(std::size_t count);
  // Moves the items to a block of their own with room for `count` more before or after them.
  void grow(std::size_t count, bool before);
  // Afterwards the items lie in a block that no other sequence shares, with this much room before
  // and after them.
  void own_block(std::size_t before, std::size_t after, bool grows_before, bool grows_after);
  // Requires one owner. The items outside the run go, since nobody sees them.
  void trim() noexcept;
  void check_block() const;
  void append_several(const sequence& more);
  void prepend_to(const sequence& more);
  void truncate_block(std::size_t size);

  union {
    run shared_ = {};
    item only_;
  };
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;  // of the block; 0 without one
};

namespace datamodel {

// Null for the empty sequence. Throws Parameter_Mismatch for more than one item.
const item* extract_optional_item(const sequence& value);

// Throws Parameter_Mismatch unless the sequence is one xs:boolean.
bool extract_bool_item(const sequence& value);

}  // namespace datamodel
}  // namespace korvu

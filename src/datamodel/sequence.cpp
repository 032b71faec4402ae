#include "datamodel/sequence.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundations/assertion.hpp"
#include "foundations/error.hpp"
#include "foundations/memos.hpp"

namespace korvu {
namespace {

constexpr std::size_t max_size = UINT32_MAX;
constexpr std::size_t first_capacity = 4;

// Positions in the block. Whatever changes or frees items of a block forgets it.
struct passed_run {
  const void* block = nullptr;
  std::uint32_t test = 0;
  std::size_t from = 0;
  std::size_t to = 0;
};

// One run for each of a few tests, so that tests that take turns on one block, such as the
// atomisation and the type check of an argument, do not forget each other's runs.
std::array<passed_run, 8>& passed_runs() {
  static std::array<passed_run, 8> runs;
  return runs;
}

passed_run& last_passed(std::uint32_t test) { return passed_runs()[test % passed_runs().size()]; }

void forget_passed(const void* block) {
  for (passed_run& run : passed_runs()) {
    if (run.block == block) run.block = nullptr;
  }
}

constexpr std::uint32_t no_node_test = 0;

}  // namespace

const item& sequence::head() const {
  if (empty()) throw error::query(error::Empty_Sequence);
  return front();
}

sequence sequence::tail() const {
  if (empty()) throw error::query(error::Empty_Sequence);
  return slice(1);
}

sequence sequence::slice(std::size_t start, std::size_t count) const {
  start = std::min<std::size_t>(start, size_);
  count = std::min(count, size_ - start);
  if (count == size_) return *this;
  // Sharing a run of at least a quarter of the block keeps at most four times what is seen alive,
  // and a run of runs copies a geometric series of sizes.
  if (count < 2 || 4 * count < shared_.items->filled - shared_.items->first)
    return sequence(from(start).first(count));
  return sequence(*this, start, count);
}

void sequence::throw_not_single() { throw error::query(error::Not_A_Singleton_Sequence_Error); }

void sequence::release_block() noexcept {
  if (--shared_.items->references != 0) return;
  forget_passed(shared_.items);
  std::destroy(shared_.items->items() + shared_.items->first,
               shared_.items->items() + shared_.items->filled);
  std::free(shared_.items);
}

void sequence::check_block() const {
  KORVU_ASSERT(has_block() && shared_.items->references != 0);
  KORVU_ASSERT(shared_.items->first <= shared_.offset);
  KORVU_ASSERT(run_end() <= shared_.items->filled && shared_.items->filled <= capacity_);
}

void sequence::own_block(std::size_t before, std::size_t after, bool grows_before,
                         bool grows_after) {
  if (before > max_size - size_ || after > max_size - size_ - before) throw std::bad_alloc();
  const std::size_t capacity = before + size_ + after;
  auto* fresh = static_cast<block*>(std::malloc(sizeof(block) + capacity * sizeof(item)));
  if (!fresh) throw std::bad_alloc();
  *fresh = {1, before, before + size_, grows_before, grows_after};
  item* const target = fresh->items() + before;
  if (has_block() && shared_.items->references == 1) {
    // What is left behind owns nothing, and goes with the old block.
    std::uninitialized_move_n(const_cast<item*>(data()), size_, target);
  } else {
    std::uninitialized_copy_n(data(), size_, target);
  }
  release();
  shared_ = {fresh, static_cast<std::uint32_t>(before)};
  capacity_ = capacity;
  check_block();
}

void sequence::grow(std::size_t count, bool before) {
  if (count > max_size - size_) throw std::bad_alloc();
  // Only a block that replaces another remembers its ends, so that a sequence begun at one end
  // gets room at that end alone.
  const bool grows_before = before || (has_block() && shared_.items->grows_before);
  const bool grows_after = !before || (has_block() && shared_.items->grows_after);
  const std::size_t room = std::max(size_ + count, first_capacity);
  const std::size_t ends = std::size_t{grows_before} + grows_after;
  if (room <= (max_size - size_) / ends) {
    own_block(grows_before ? room : 0, grows_after ? room : 0, has_block() && grows_before,
              has_block() && grows_after);
  } else {
    own_block(before ? count : 0, before ? 0 : count, false, false);
  }
}

// Nobody sees the items outside the run once the block has one owner, so they go, and the slots
// that they leave may take new items.
void sequence::trim() noexcept {
  forget_passed(shared_.items);
  item* items = shared_.items->items();
  std::destroy(items + run_end(), items + shared_.items->filled);
  std::destroy(items + shared_.items->first, items + shared_.offset);
  shared_.items->first = shared_.offset;
  shared_.items->filled = run_end();
}

void sequence::make_room(std::size_t count) {
  if (has_block() && can_extend(count)) return;
  if (has_block() && shared_.items->references == 1) {
    trim();
    if (can_extend(count)) return;
  }
  grow(count, false);
}

void sequence::reserve(std::size_t capacity) {
  if (capacity <= std::max<std::size_t>(capacity_, 1)) return;
  const bool grown = has_block();
  own_block(0, capacity - size_, grown && shared_.items->grows_before,
            grown && shared_.items->grows_after);
}

void sequence::append(std::span<const item> more) {
  if (more.empty()) return;
  if (more.size() == 1) return push_back(more.front());
  make_room(more.size());
  std::uninitialized_copy(more.begin(), more.end(), shared_.items->items() + run_end());
  grow_by(more.size());
}

void sequence::append_several(const sequence& more) {
  if (empty() && more.size_ > capacity_) {
    *this = more;
    return;
  }
  if (!empty() && more.size_ > size_ && !(has_block() && can_extend(more.size_))) {
    return prepend_to(more);
  }
  make_room(more.size());  // before its items are looked at, for `more` may be this sequence
  append(more.from(0));
}

// This sequence becomes itself followed by the longer `more`. Its items go before those of `more`,
// in the same block if the run of `more` starts at the block's first live item and there is room
// before it; otherwise in a copy with room before.
void sequence::prepend_to(const sequence& more) {
  if (size_ > max_size - more.size_) throw std::bad_alloc();
  sequence joined = more;
  if (!joined.can_put_before(size_)) joined.grow(size_, true);
  block& target = *joined.shared_.items;
  std::uninitialized_copy_n(data(), size_, target.items() + target.first - size_);
  target.first -= size_;
  joined.shared_.offset = static_cast<std::uint32_t>(target.first);
  joined.size_ += size_;
  joined.check_block();
  *this = std::move(joined);
}

void sequence::truncate_block(std::size_t size) {
  if (shared_.items->references == 1) {
    size_ = size;
    trim();
  } else if (size == 0) {
    *this = sequence();
  } else {
    size_ = size;  // the items after the run stay, for the others that share the block
  }
}

std::span<item> sequence::edit() {
  if (has_block() && shared_.items->references != 1) own_block(0, 0, false, false);
  if (has_block()) forget_passed(shared_.items);
  return {const_cast<item*>(data()), size_};
}

std::pair<std::span<const item>, std::span<const item>> sequence::not_yet_passed(
    std::uint32_t test, std::size_t start) const {
  const std::span<const item> tested = from(start);
  if (!has_block() || !memos_may_answer()) return {tested, {}};
  const passed_run& last = last_passed(test);
  if (last.block != shared_.items || last.test != test) return {tested, {}};
  const std::size_t begin = shared_.offset + start;
  const std::size_t end = run_end();
  if (last.to <= begin || last.from >= end) return {tested, {}};
  const std::size_t known_from = std::max(last.from, begin);
  const std::size_t known_to = std::min(last.to, end);
  return {tested.first(known_from - begin), tested.subspan(known_to - begin)};
}

void sequence::passed(std::uint32_t test, std::size_t start) const {
  if (!has_block() || !memos_may_answer()) return;
  passed_run& last = last_passed(test);
  std::size_t begin = shared_.offset + start;
  std::size_t end = run_end();
  // Two runs that meet or overlap have passed as one.
  if (last.block == shared_.items && last.test == test && last.to >= begin && last.from <= end) {
    begin = std::min(begin, last.from);
    end = std::max(end, last.to);
  }
  last = {shared_.items, test, begin, end};
}

bool sequence::holds_no_node() const {
  const auto is_node = [](const item& next) { return next.is_node(); };
  if (size_ < 2) return std::none_of(begin(), end(), is_node);
  const auto [before, after] = not_yet_passed(no_node_test, 0);
  if (std::any_of(before.begin(), before.end(), is_node) ||
      std::any_of(after.begin(), after.end(), is_node)) {
    return false;
  }
  passed(no_node_test, 0);
  return true;
}

namespace datamodel {

const item* extract_optional_item(const sequence& value) {
  if (value.size() > 1) {
    throw error::query(error::Parameter_Mismatch, "Was expecting an optional parameter");
  }
  return value.empty() ? nullptr : value.data();
}

bool extract_bool_item(const sequence& value) {
  if (value.size() != 1 || !value.front().is(AtomicBoolean)) {
    throw error::query(error::Parameter_Mismatch, "Was expecting a boolean atomic value");
  }
  return value.front().get_atomic().get<AtomicBoolean>();
}

}  // namespace datamodel
}  // namespace korvu

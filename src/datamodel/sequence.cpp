#include "datamodel/sequence.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundations/error.hpp"

namespace korvu {
namespace {

constexpr std::size_t max_size = UINT32_MAX;
constexpr std::size_t first_capacity = 4;

}  // namespace

const item& sequence::head() const {
  if (empty()) throw error::query(error::Empty_Sequence);
  return front();
}

sequence sequence::tail() const {
  if (empty()) throw error::query(error::Empty_Sequence);
  return sequence(from(1));
}

void sequence::throw_not_single() { throw error::query(error::Not_A_Singleton_Sequence_Error); }

void sequence::release_block() noexcept {
  if (--block_->references != 0) return;
  std::destroy_n(block_->items(), size_);
  std::free(block_);
}

void sequence::own_block(std::size_t capacity) {
  if (capacity > max_size) throw std::bad_alloc();
  const bool is_own = has_block() && block_->references == 1;
  auto* resized = static_cast<block*>(
      std::realloc(is_own ? block_ : nullptr, sizeof(block) + capacity * sizeof(item)));
  if (!resized) throw std::bad_alloc();
  if (!is_own) {
    resized->references = 1;
    std::uninitialized_copy_n(data(), size_, resized->items());
    release();
  }
  block_ = resized;
  capacity_ = capacity;
}

void sequence::make_room(std::size_t count) {
  const std::size_t needed = size_ + count;
  if (needed <= capacity_ && block_->references == 1) return;
  own_block(std::max({needed, std::min(2 * size(), max_size), first_capacity}));
}

void sequence::reserve(std::size_t capacity) {
  if (capacity > std::max<std::size_t>(capacity_, 1)) own_block(capacity);
}

void sequence::append(std::span<const item> more) {
  if (more.empty()) return;
  if (more.size() == 1) return push_back(more.front());
  make_room(more.size());
  std::uninitialized_copy(more.begin(), more.end(), block_->items() + size_);
  size_ += more.size();
}

void sequence::append_several(const sequence& more) {
  if (empty() && more.size_ > capacity_) {
    *this = more;
    return;
  }
  make_room(more.size());  // before its items are looked at, for `more` may be this sequence
  append(more.from(0));
}

void sequence::truncate_block(std::size_t size) {
  if (block_->references != 1) {
    *this = sequence(from(0).first(size));
    return;
  }
  std::destroy(block_->items() + size, block_->items() + size_);
  size_ = size;
}

std::span<item> sequence::edit() {
  if (has_block() && block_->references != 1) own_block(size_);
  return {const_cast<item*>(data()), size_};
}

namespace datamodel {
namespace {

template <atomic_type Type>
payload_of<Type> extract(const sequence& value, const char* description) {
  if (value.size() != 1 || !value.front().is(Type)) {
    throw error::query(error::Parameter_Mismatch,
                       std::string("Was expecting ") + description + " atomic value");
  }
  return value.front().get_atomic().get<Type>();
}

}  // namespace

const item* extract_optional_item(const sequence& value) {
  if (value.size() > 1) {
    throw error::query(error::Parameter_Mismatch, "Was expecting an optional parameter");
  }
  return value.empty() ? nullptr : value.data();
}

std::string_view extract_string_item(const sequence& value) {
  return extract<AtomicString>(value, "a string");
}

bool extract_bool_item(const sequence& value) { return extract<AtomicBoolean>(value, "a boolean"); }

std::int32_t extract_int_item(const sequence& value) { return extract<AtomicInt>(value, "an int"); }

double extract_float_item(const sequence& value) { return extract<AtomicFloat>(value, "an float"); }

}  // namespace datamodel
}  // namespace korvu

// An array of plain values that grows in place.
//
// A std::vector that doubles holds the old and the new copy at once. A large array here has pages
// of its own, which grow by moving the mapping rather than by copying where the system can do that
// (platform.hpp), so the peak is the final size. realloc alone would not promise that: once a large
// block has been freed, the allocator keeps blocks of that size in its heap, and there it copies
// them.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

namespace korvu {

// As realloc for a block of `old_size` bytes, but throws std::bad_alloc. A large block is mapped
// on its own, and asks for huge pages.
void* reallocate_block(void* block, std::size_t old_size, std::size_t size);
// Of a block that reallocate_block gave with this size.
void free_block(void* block, std::size_t size);

template <typename T>
class growable_array {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  growable_array() = default;
  growable_array(growable_array&& other) noexcept { swap(other); }
  growable_array& operator=(growable_array&& other) noexcept {
    swap(other);
    return *this;
  }
  ~growable_array() { free_block(data_, capacity_ * sizeof(T)); }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t index) { return data_[index]; }
  const T& operator[](std::size_t index) const { return data_[index]; }
  T& back() { return data_[size_ - 1]; }

  void push_back(T value) {
    make_room(1);
    data_[size_++] = value;
  }
  // Adds an element that the caller must fill.
  T& extend() {
    make_room(1);
    return data_[size_++];
  }
  // `values` must not lie in this array.
  void append(std::span<const T> values) {
    if (values.empty()) return;
    make_room(values.size());
    std::memcpy(data_ + size_, values.data(), values.size_bytes());
    size_ += values.size();
  }
  void reserve(std::size_t capacity) {
    if (capacity > capacity_) reallocate(capacity);
  }
  void truncate(std::size_t size) { size_ = size; }
  // To `size` elements, the new ones equal to `value`.
  void resize(std::size_t size, T value = {}) {
    reserve(size);
    if (size > size_) std::fill(data_ + size_, data_ + size, value);
    size_ = size;
  }
  void shrink_to_fit() {
    if (size_ != 0) reallocate(size_);
  }

 private:
  void make_room(std::size_t count) {
    if (capacity_ - size_ < count) [[unlikely]]
      reallocate(std::max(size_ + count, 2 * capacity_));
  }
  void reallocate(std::size_t capacity) {
    data_ = static_cast<T*>(reallocate_block(data_, capacity_ * sizeof(T), capacity * sizeof(T)));
    capacity_ = capacity;
  }
  void swap(growable_array& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace korvu

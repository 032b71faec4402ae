// An array whose size is known at run time and is nearly always small enough for the stack.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace korvu {

// The elements are default-initialised.
template <typename T, std::size_t Usual>
class local_array {
 public:
  explicit local_array(std::size_t size) {
    if (size > Usual) [[unlikely]]
      large_ = std::make_unique<T[]>(size);
  }

  T* data() { return large_ ? large_.get() : small_.data(); }
  T& operator[](std::size_t index) { return data()[index]; }

 private:
  std::array<T, Usual> small_;
  std::unique_ptr<T[]> large_;
};

}  // namespace korvu

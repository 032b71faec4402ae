// Turns runaway recursion into an error instead of a signal.
//
// Every function that recurses over a query, a type or a call chain starts with check_stack().
#pragma once

#include <cstdint>

namespace korvu {

namespace detail {
// Frames above this address are known to be safe on the current thread.
extern constinit thread_local std::uintptr_t stack_floor;
void check_stack_slowly();
}  // namespace detail

// Throws error::system when little of the stack is left.
inline void check_stack() {
  if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < detail::stack_floor)
      [[unlikely]] {
    detail::check_stack_slowly();
  }
}

// Lets the main thread's stack grow well beyond the usual 8 MiB. For programs, not for libraries.
void enlarge_stack();

}  // namespace korvu

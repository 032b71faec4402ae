// A thread's first check finds the bounds of its stack and sets the floor a margin above the low
// end; every later check is one comparison.
#include "foundations/stack_guard.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>

#include "foundations/assertion.hpp"
#include "foundations/error.hpp"

namespace korvu {
namespace {

constexpr std::size_t kibibyte = 1024;
#ifdef KORVU_ADDRESS_SANITIZER
// AddressSanitizer reports false errors after an exception from a stack deeper than 64 MiB.
constexpr std::size_t largest_main_stack = 60 * kibibyte * kibibyte;
#else
// Linux keeps 128 MiB free for the main stack, whatever its limit was when the program started.
constexpr std::size_t largest_main_stack = 120 * kibibyte * kibibyte;
#endif
constexpr std::size_t smallest_main_stack = 128 * kibibyte;
// For callees that do not check, such as GMP and the unwinder.
constexpr std::size_t largest_margin = 512 * kibibyte;
constexpr std::uintptr_t not_looked_up = std::numeric_limits<std::uintptr_t>::max();

struct stack_bounds {
  std::uintptr_t low = 0;
  std::size_t size = 0;

  bool contains(std::uintptr_t address) const { return address - low < size; }
};

constinit thread_local stack_bounds current_stack;

rlimit limit_of(int resource) {
  rlimit limit{};
  ::getrlimit(resource, &limit);
  return limit;
}

// The threads library would parse /proc/self/maps for this, which is too slow for start-up. The
// program's name lies in the last page of the main stack.
stack_bounds main_stack() {
  const std::size_t size = std::min<rlim_t>(limit_of(RLIMIT_STACK).rlim_cur, largest_main_stack);
  return {::getauxval(AT_EXECFN) - size, size};
}

stack_bounds thread_stack() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return {};
  void* low = nullptr;
  std::size_t size = 0;
  ::pthread_attr_getstack(&attributes, &low, &size);
  ::pthread_attr_destroy(&attributes);
  return {reinterpret_cast<std::uintptr_t>(low), size};
}

void limit_stack(rlim_t size) {
  rlimit limit = limit_of(RLIMIT_STACK);
  limit.rlim_cur = std::min(size, limit.rlim_max);
  ::setrlimit(RLIMIT_STACK, &limit);
  detail::stack_floor = not_looked_up;
}

// Reading near the low end extends the mapping without filling it. A system call does the reading,
// since it fails where an instruction would raise a signal.
bool claim_main_stack() {
  const std::uintptr_t end = main_stack().low + 2 * ::getauxval(AT_PAGESZ);
  return ::syscall(SYS_faccessat, AT_FDCWD, end, F_OK) == 0 || errno != EFAULT;
}

}  // namespace

constinit thread_local std::uintptr_t detail::stack_floor = not_looked_up;

void detail::check_stack_slowly() {
  const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (stack_floor == not_looked_up) {
    current_stack = main_stack();
    if (!current_stack.contains(frame)) current_stack = thread_stack();
    stack_floor = current_stack.low + std::min(current_stack.size / 4, largest_margin);
  }
  // A frame outside the bounds is on a coroutine's stack, about which nothing is known.
  if (frame < stack_floor && current_stack.contains(frame)) throw error::system("Stack overflow");
}

void enlarge_stack() {
  const rlim_t address_space = limit_of(RLIMIT_AS).rlim_cur;
  if (address_space == RLIM_INFINITY) {
    if (limit_of(RLIMIT_STACK).rlim_cur < largest_main_stack) limit_stack(largest_main_stack);
    return;
  }
  // A stack that cannot grow because the heap has used up the address space ends the process by a
  // signal, so it takes its share beforehand.
  for (rlim_t size = std::min<rlim_t>(largest_main_stack, address_space / 8);
       size >= smallest_main_stack; size /= 2) {
    limit_stack(size);
    if (claim_main_stack()) return;
  }
}

}  // namespace korvu

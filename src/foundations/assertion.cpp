/*
 * Names the broken rule on standard error and aborts, without running destructors or exit
 * handlers.
 */
#include "foundations/assertion.hpp"

#include <cstdio>
#include <cstdlib>

namespace korvu::detail {

void assertion_failed(const char* condition, const char* file, int line) noexcept {
  std::fprintf(stderr, "korvu: internal rule broken at %s:%d: %s\n", file, line, condition);
  std::abort();
}

}  // namespace korvu::detail

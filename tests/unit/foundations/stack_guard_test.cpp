/*
 * Exhausts the stack on purpose with a recursion that checks it at each level, on the main thread
 * and on a thread of 128 KiB, and expects a catchable error both times.
 */
#include "foundations/stack_guard.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include "support/failures.hpp"

namespace korvu {
namespace {

// The volatile step keeps the recursion from becoming a loop.
[[gnu::noinline]] long descend(long levels) {
  check_stack();
  volatile long step = 1;
  return levels == 0 ? 0 : descend(levels - 1) + step;
}

void expect_runaway_recursion_to_fail() {
  // Counting down from -1 moves away from 0, so the check is what ends this call. The next one
  // shows that the same thread can recurse again after the unwinding.
  EXPECT_EQ(test::failure_of([] { descend(-1); }), "System_Error: Stack overflow");
  EXPECT_EQ(descend(100), 100);
}

TEST(StackGuard, StopsRunawayRecursionOnTheMainThread) { expect_runaway_recursion_to_fail(); }

TEST(StackGuard, StopsRunawayRecursionOnASmallThread) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 128 * 1024);
  const auto work = [](void*) -> void* {
    expect_runaway_recursion_to_fail();
    return nullptr;
  };
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, work, nullptr), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(StackGuard, AnEnlargedStackGoesDeeper) {
  enlarge_stack();
  EXPECT_EQ(descend(300'000), 300'000);
}

}  // namespace
}  // namespace korvu

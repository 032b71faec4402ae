/*
 * Builds a chain of a million reference-counted links, drops its head, and expects the counter
 * that the links share to fall back to zero.
 */
#include "foundations/ref.hpp"

#include <gtest/gtest.h>

namespace korvu {
namespace {

struct link : ref_counted {
  link(ref<link> rest, int& living) : rest(std::move(rest)), living(living) { ++living; }
  ~link() override { --living; }

  ref<link> rest;
  int& living;
};

TEST(Ref, ReleasesALongChainWithoutRecursing) {
  int living = 0;
  ref<link> chain;
  for (int i = 0; i < 1'000'000; ++i) chain = make_ref<link>(chain, living);
  EXPECT_EQ(living, 1'000'000);
  chain = nullptr;
  EXPECT_EQ(living, 0);
}

}  // namespace
}  // namespace korvu

/*
 * Checks the small building blocks on their own: text and list helpers, an array and a table that
 * grow, occurrence arithmetic, and the settings. Results are compared with literals, so the edge
 * cases are spelled out in the expected values. The tests share nothing but the settings, a single
 * object that the last test changes and must put back.
 */
#include "foundations/utilities.hpp"

#include <gtest/gtest.h>

#include "foundations/conf.hpp"
#include "foundations/growable_array.hpp"
#include "foundations/occurrence.hpp"
#include "foundations/open_table.hpp"
#include "support/failures.hpp"

namespace korvu {
namespace {

TEST(Utilities, SplitTrimAndRemoveDuplicates) {
  EXPECT_EQ(kmisc::split_left_on_char("a:b:c", ':'), (kmisc::split_text{"a", "b:c"}));
  EXPECT_EQ(kmisc::split_left_on_char("a", ':'), (kmisc::split_text{"a", ""}));
  // A text made up of the character alone is not emptied: "00" keeps its last 0.
  EXPECT_EQ(kmisc::remove_leading("00", '0'), "0");
  EXPECT_EQ(kmisc::remove_trailing("1.500", '0'), "1.5");
  // Of equal items the last is kept: the first 1 goes, which leaves 2, 1, 3.
  EXPECT_EQ(kmisc::remove_duplicates(std::vector{1, 2, 1, 3}), (std::vector{2, 1, 3}));
}

TEST(Utilities, SelectFromListsAndCount) {
  std::vector numbers{1, 4, 3, 6};
  const auto half = [](int n) { return n % 2 == 0 ? std::optional(n / 2) : std::nullopt; };
  // The first item for which the function gives a value is taken out of the list: 1 gives nothing,
  // 4 gives 2 and is removed, and 6 stays although it is even too.
  EXPECT_EQ(kmisc::partition_first(half, numbers), 2);
  EXPECT_EQ(numbers, (std::vector{1, 3, 6}));
  EXPECT_EQ(kmisc::some_list<int>({1, 2}), (std::vector{1, 2}));
  // One missing item makes the whole list missing.
  EXPECT_EQ(kmisc::some_list<int>({1, std::nullopt}), std::nullopt);

  kmisc::id_counter ids(7);
  EXPECT_EQ(ids.next(), 7);
  EXPECT_EQ(ids.top(), 8);
}

// Small blocks come from the allocator and large ones are mapped, so each growth and shrinking
// below crosses between the two or stays on one side.
TEST(GrowableArray, KeepsItsValuesWhereverItsBlockLies) {
  const auto holds_its_indices = [](const growable_array<std::uint32_t>& numbers) {
    for (std::uint32_t i = 0; i < numbers.size(); ++i) {
      if (numbers[i] != i) return false;
    }
    return true;
  };
  growable_array<std::uint32_t> numbers;
  for (const std::uint32_t size : {1000U, 3'000'000U, 5'000'000U}) {
    while (numbers.size() < size) numbers.push_back(numbers.size());
    EXPECT_TRUE(holds_its_indices(numbers)) << size;
  }
  for (const std::uint32_t size : {4'000'000U, 2000U, 10U}) {
    numbers.truncate(size);
    numbers.shrink_to_fit();
    EXPECT_TRUE(holds_its_indices(numbers)) << size;
  }
  growable_array<std::uint32_t> moved = std::move(numbers);
  // Reserving room must leave the size at the 10 of the last truncation.
  moved.reserve(1'000'000);
  EXPECT_EQ(moved.size(), 10);
  EXPECT_TRUE(holds_its_indices(moved));
}

// Slots that hold their tags, and are free at 0.
struct tag_layout {
  static bool is_free(std::uint32_t slot) { return slot == 0; }
  static std::uint32_t tag_of(std::uint32_t slot) { return slot; }
  static constexpr std::size_t load = 2;
};

// A tag of 32 bits places a slot among 2^32 at most, so a table asked for more refuses before it
// takes any memory, and stays usable.
TEST(OpenTable, RefusesMoreSlotsThanItsTagsCanPlace) {
  open_table<std::uint32_t, tag_layout> table;
  EXPECT_THROW(table.reserve(std::size_t{1} << 32), std::length_error);
  EXPECT_EQ(table.slot_count(), 0);
  // Tags start at 1 because 0 marks a free slot.
  for (std::uint32_t tag = 1; tag <= 100; ++tag) table.take(tag) = tag;
  // A refusal must also spare a table in use: 3 * 2^31 is one and a half times 2^32.
  EXPECT_THROW(table.reserve(std::size_t{3} << 31), std::length_error);
  EXPECT_EQ(table.size(), 100);
  EXPECT_NE(table.find(77, [](std::uint32_t) { return true; }), nullptr);
}

TEST(Occurrence, ArithmeticRespectsZeroAndUnbounded) {
  using namespace occurrence;
  EXPECT_EQ(ub_mult(unbounded, 0), 0);
  EXPECT_EQ(ub_mult(1, unbounded), unbounded);
  // The product, 2^80, does not fit in 64 bits and becomes unbounded instead of wrapping.
  EXPECT_EQ(ub_mult(1LL << 40, 1LL << 40), unbounded);
  // Here zero does not win over unbounded, as it does in ub_mult above.
  EXPECT_EQ(mult(0, unbounded), unbounded);
  EXPECT_EQ(ub_add(unbounded, 0), unbounded);
  EXPECT_EQ(ub_add(1, unbounded), unbounded);
  EXPECT_EQ(minus(3, 2), 0);
  EXPECT_EQ(minus(1, unbounded), unbounded);
  EXPECT_EQ(approximate_occurrences({2, 5}), plus);
  EXPECT_EQ(approximate_occurrences({0, 0}), (occurrence_range{0, 0}));
}

TEST(Settings, TheFirstContradictionIsReported) {
  EXPECT_EQ(test::failure_of(conf::check_config), "no error");
  conf::settings().static_typing_on = true;
  conf::settings().normalization_on = false;
  EXPECT_EQ(test::failure_of(conf::check_config),
            "Wrong_Args: Static typing requires normalization");
  conf::settings() = {};
}

}  // namespace
}  // namespace korvu

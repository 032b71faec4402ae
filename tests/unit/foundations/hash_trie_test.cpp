/*
 * Checks a persistent hash map: binding a key gives a new map and leaves the earlier one as it
 * was. Snapshots are taken along a chain of bindings, and they are compared with ordinary maps
 * after the whole chain is done, so that a later change to a shared node would show. The keys mix
 * full hash collisions with well spread hashes.
 */
#include "foundations/hash_trie.hpp"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace korvu {

// Keys below 1000 share one hash, so that they collide at every digit.
struct trie_key {
  int number;
  bool operator==(const trie_key&) const = default;
};

}  // namespace korvu

template <>
struct std::hash<korvu::trie_key> {
  std::size_t operator()(const korvu::trie_key& key) const {
    return key.number < 1000 ? 42 : std::hash<int>{}(key.number) * 0x9e3779b97f4a7c15u;
  }
};

namespace korvu {
namespace {

using trie_entry = std::pair<trie_key, int>;
struct key_of_entry {
  const trie_key& operator()(const trie_entry& entry) const { return entry.first; }
};
using trie = hash_trie<trie_entry, key_of_entry>;

// A key that the walk visits twice fails the emplace, so duplicates are reported and not silently
// merged.
std::map<int, int> contents(const trie& map) {
  std::map<int, int> seen;
  map.for_each([&](const trie_entry& entry) {
    EXPECT_TRUE(seen.emplace(entry.first.number, entry.second).second) << entry.first.number;
  });
  return seen;
}

TEST(HashTrie, FindsEachKeyAndLeavesTheMapsItWasBoundFromAsTheyWere) {
  trie map;
  std::map<int, int> expected;
  std::vector<std::pair<trie, std::map<int, int>>> versions;
  // Colliding keys, then many that spread, then new values for keys of both kinds.
  for (int key = 0; key < 20; ++key) expected[key] = key;
  for (int key = 1000; key < 6000; ++key) expected[key] = key;
  for (const auto& [key, value] : expected) {
    map = map.bind({{key}, value});
    // The contents are recorded now, since expected already holds every key. Snapshots fall on
    // keys 0 to 4, among collisions, and on multiples of 997 from 1994 to 5982.
    if (key % 997 == 0 || key < 5) versions.emplace_back(map, contents(map));
  }
  // The first three keys collide and the others do not. For 0 the new value equals the old one.
  for (int key : {3, 0, 19, 1000, 4321, 5999}) {
    expected[key] = -key;
    map = map.bind({{key}, -key});
  }
  versions.emplace_back(map, expected);
  for (const auto& [version, held] : versions) {
    EXPECT_EQ(contents(version), held);
    for (const auto& [key, value] : held) {
      const trie_entry* found = version.find({key});
      ASSERT_NE(found, nullptr) << key;
      EXPECT_EQ(found->second, value) << key;
    }
    // Key 20 has the same hash as the bound small keys, so the lookup must compare keys and not
    // trust the hash.
    EXPECT_EQ(version.find({20}), nullptr);
    EXPECT_EQ(version.find({999999}), nullptr);
  }
  EXPECT_EQ(trie{}.find({1}), nullptr);
}

}  // namespace
}  // namespace korvu

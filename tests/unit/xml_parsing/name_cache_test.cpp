#include "parsing/xml/name_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/names/qname.hpp"

namespace korvu {
namespace {

// The cache answers from a small table, which it may do only because its key is the whole name:
// names that share their length, their first and their last bytes must still meet their own
// symbols, however the table's slots are shared and taken again.
TEST(NameCache, AnswersEachNameWithItsOwnSymbol) {
  std::vector<std::string> names;
  for (std::size_t size = 1; size <= 18; ++size) {
    const std::string name(size, 'n');
    names.push_back(name);
    for (std::size_t middle = 1; middle + 1 < size; ++middle) {
      std::string other = name;
      other[middle] = 'm';
      names.push_back(other);
    }
    names.push_back("p:" + name);
  }
  name_cache<name_role::element> cache;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const uelem_symbol expected =
          uelem_symbol::intern(namespaces::uqname_element_of_string(name));
      EXPECT_EQ(cache.intern(name), expected);
    }
  }
}

}  // namespace
}  // namespace korvu

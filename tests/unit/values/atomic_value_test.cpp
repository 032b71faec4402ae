/*
 * Checks atomic values from reading to comparing: their lexical forms, canonical texts, typed
 * getters, hashing, and the tables that relate types to names and promotions. Texts are read in an
 * environment with a single declared prefix, and a value is judged by its printed form, by its
 * typed content or by the message of a failure. The first test is of another kind and looks at
 * memory, checking that texts which grow from one another share bytes without changing what the
 * shorter ones read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundations/block_sharing.hpp"
#include "foundations/values/canonical_text.hpp"
#include "foundations/values/comparisons.hpp"
#include "foundations/values/lexical_forms.hpp"
#include "support/failures.hpp"

namespace korvu::datatypes {
namespace {

using test::failure_of;

// The prefix p is bound and q is not, which the tests of qualified names rely on.
nsenv environment() {
  return nsenv::empty_nsenv().add_ns(namespace_prefix("p"), namespace_uri("urn:p"));
}

atomic_value read(atomic_type type, std::string_view text) {
  return value_of_untyped(environment(), type, text);
}

// A text that grows at either end, or at both by turns, shares its bytes with the shorter ones,
// which still read as before, and a second text that grows from the same one gets bytes of its own.
// With sharing off, every text that grows from a text held elsewhere copies it.
TEST(AtomicValue, GrowsATextInPlaceWithoutChangingTheTextsThatShareIt) {
  struct growth {
    const char* name;
    bool before;    // "bc" goes before the text, or after it
    bool by_turns;  // before and after by turns
  };
  // Growing by turns extends the same text at both ends, so it needs spare room on both sides.
  for (const growth how : {growth{"after", false, false}, growth{"before", true, false},
                           growth{"by turns", true, true}}) {
    for (const bool shared : {true, false}) {
      SCOPED_TRACE(std::string(how.name) + (shared ? "" : ", not shared"));
      const block_sharing rule(shared);
      // All the values are kept, so every shorter text stays in use while the longer ones grow out
      // of it.
      std::vector<atomic_value> grown{atomic_value::copy_text(AtomicString, "a")};
      std::vector<std::string> expected{"a"};
      for (int each = 0; each < 200; ++each) {
        const bool before = how.by_turns ? each % 2 == 0 : how.before;
        grown.push_back(before ? grown.back().extend_text("bc", {})
                               : grown.back().extend_text({}, "bc"));
        expected.push_back(before ? "bc" + expected.back() : expected.back() + "bc");
      }
      std::set<const char*> blocks;  // of the texts past a hundred bytes, which get room to grow
      // A text starts with one byte and gains two at a time, so number 50 is the first past a
      // hundred, with 101 bytes.
      for (std::size_t each = 50; each < grown.size(); ++each) {
        const std::string_view text = grown[each].text();
        // The letter a occurs once in each text, so its address identifies the block even when
        // bytes have been put in front and the start of the text has moved.
        blocks.insert(text.data() + text.find('a'));
      }
      if (shared) {
        // From 101 to 401 bytes, a block that grows generously has to be replaced just a few
        // times, so the 151 texts lie in a handful of blocks.
        EXPECT_LT(blocks.size(), 6);
      } else {
        EXPECT_GT(blocks.size(), 50);  // only a text that no other holds grows in place
      }
      // Longer texts already occupy the bytes next to number 150, so this second extension must go
      // into a block of its own or it would overwrite them.
      const atomic_value branch =
          how.before ? grown[150].extend_text("X", {}) : grown[150].extend_text({}, "X");
      EXPECT_EQ(branch.text(), how.before ? "X" + expected[150] : expected[150] + "X");
      const atomic_value& last = grown.back();
      // A slice cut by three bytes at both ends. The byte in front of it belongs to the longest
      // text, so putting a Z there must make a copy.
      const std::string_view inner = last.text().substr(3, last.text().size() - 6);
      EXPECT_EQ(last.share_text(AtomicString, last.text().substr(3)).extend_text({}, "Z").text(),
                expected.back().substr(3) + "Z");
      EXPECT_EQ(last.share_text(AtomicString, inner).extend_text("Z", {}).text(),
                "Z" + expected.back().substr(3, inner.size()));
      // Read again only now, after the growth, the branch and the slices, to catch a write into
      // shared bytes.
      for (std::size_t each = 0; each < grown.size(); ++each) {
        ASSERT_EQ(grown[each].text(), expected[each]);
      }
    }
  }
}

TEST(LexicalForms, ReadAndAreWrittenCanonically) {
  // A double is written with up to twelve digits after the point, so 9007199254740992 ends in
  // 4741, and a run of nines rounds up into the next power of ten. Exponents too large give an
  // infinity and those too small give 0, and a negative zero loses its sign. The parts of a
  // dateTime lose their leading zeros, but its seconds keep the point. A qualified name is written
  // with its namespace, not its prefix.
  const std::tuple<atomic_type, const char*, const char*> table[] = {
      {AtomicBoolean, "1", "true"},
      {AtomicInt, "+007", "7"},
      {AtomicInteger, "-0", "0"},
      {AtomicDecimal, "-.50", "-0.5"},
      {AtomicDouble, "123.45", "1.2345E2"},
      {AtomicDouble, "100.", "1.0E2"},
      {AtomicDouble, "-.1e-2", "-1.0E-3"},
      {AtomicDouble, "+9007199254740992", "9.007199254741E15"},
      {AtomicDouble, "9.99999999999999E99", "1.0E100"},
      {AtomicDouble, "-0", "0"},
      {AtomicFloat, "-1e400", "-INF"},
      {AtomicFloat, "0.01e99999999999999999999", "INF"},
      {AtomicFloat, "100e-400", "0"},
      {AtomicFloat, "NaN", "NaN"},
      {AtomicDateTime, "2002-10-10T12:00:00Z", "2002-10-10T12:0:0.Z"},
      {AtomicDateTime, "2000-02-29T24:00:00-05:00", "2000-2-29T24:0:0.-5:0"},
      {AtomicDateTime, "-0044-03-15T01:02:03.5+01:30", "-44-3-15T1:2:3.5+1:30"},
      {AtomicDateTime, "2002-1-5T10:30:0.Z", "2002-1-5T10:30:0.Z"},
      {AtomicDate, " any text", " any text"},
      {AtomicAnyURI, "HTTP://a/./%7e", "HTTP://a/./%7e"},
      {AtomicQName, "p:a", "\"urn:p\":a"},
  };
  for (const auto& [type, text, canonical] : table) {
    const atomic_value value = read(type, text);
    EXPECT_EQ(value.type(), type);
    EXPECT_EQ(serialize_atomic_value(value), canonical);
  }
}

// The canonical text of a dateTime is not its lexical form, but reads back to the same value.
TEST(LexicalForms, DateTimesReadBackFromTheirText) {
  // Seconds keep twelve significant digits, counted from the first that is not zero:
  // 0.000012345678901234 becomes 0.0000123456789012. Very small fractions are written out in full,
  // without an exponent, which the reader would refuse.
  const std::pair<const char*, const char*> table[] = {
      {"2002-10-10T12:00:00.00001Z", "2002-10-10T12:0:0.00001Z"},
      {"2002-10-10T12:00:00.0001Z", "2002-10-10T12:0:0.0001Z"},
      {"2002-10-10T12:00:00.000012345678901234Z", "2002-10-10T12:0:0.0000123456789012Z"},
      {"2002-10-10T12:00:00.000000000000000000000000000007+01:00",
       "2002-10-10T12:0:0.000000000000000000000000000007+1:0"},
      {"2002-10-10T12:00:59.9999999999Z", "2002-10-10T12:0:59.9999999999Z"},
      {"2002-10-10T12:00:00.000123456789012345Z", "2002-10-10T12:0:0.000123456789012Z"},
      {"2002-10-10T12:00:00Z", "2002-10-10T12:0:0.Z"},
  };
  for (const auto& [text, canonical] : table) {
    const atomic_value value = read(AtomicDateTime, text);
    const std::string written = serialize_atomic_value(value);
    EXPECT_EQ(written, canonical);
    // Comparing the values and not just the texts makes sure that the written form loses nothing
    // the value held.
    EXPECT_EQ(read(AtomicDateTime, written).get<AtomicDateTime>(), value.get<AtomicDateTime>())
        << written;
  }
}

TEST(LexicalForms, RefuseOtherTexts) {
  // The dateTimes probe the ranges: 1900 is no leap year though 2000 is, hour 24 is allowed just
  // with zero minutes and seconds, an offset of 15 hours is too large, and a year that overflows
  // is refused, not wrapped. The middle column is the noun that the error message uses.
  const std::tuple<atomic_type, const char*, std::vector<std::string>> table[] = {
      {AtomicBoolean, "a boolean", {"TRUE", "true ", ""}},
      {AtomicInt, "an integer", {"12.0", "-", "1.", "+-1"}},
      {AtomicInteger, "an integer", {"", " 1", "0x1"}},
      {AtomicDecimal, "a decimal", {"1e5", ".", "1.2.3"}},
      {AtomicFloat, "a float", {"+INF", "inf", "-NaN"}},
      {AtomicDouble, "a double", {"1.e", "e5", "1e1.5", "1e+", "1 "}},
      {AtomicQName, "a qname", {"a b", "p:", ""}},
      {AtomicDateTime,
       "a dateTime",
       {"", "2002-10-10T12:00:00", "x2002-10-10T12:00:00Z", "2002-10-10T12:00:00Zy",
        "2002-19-10T12:00:00Z", "1900-02-29T12:00:00Z", "2002-10-10T24:00:01Z",
        "2002-10-10T12:60:00Z", "2002-10-10T12:00:60Z", "2002-10-10T12:00:1e1Z",
        "2002-10-10T12:00:00+15:00", "99999999999999999999-10-10T12:00:00Z",
        // Kept to twelve digits, the seconds of the first would be written as 60.
        "2002-10-10T23:59:59.9999999999999Z", "2002-10-10T24:00:00.0000000000001Z"}},
  };
  for (const auto& row : table) {
    const atomic_type type = std::get<0>(row);
    for (const std::string& text : std::get<2>(row)) {
      EXPECT_EQ(failure_of([&] { read(type, text); }),
                "Validation_Error: Text: \"" + text + "\" not " + std::get<1>(row) + " value");
    }
  }
}

TEST(LexicalForms, SomeFailuresHaveErrorsOfTheirOwn) {
  // The text is a proper integer, so the message speaks of bounds and not of form. The greatest
  // 32-bit value is itself already outside.
  EXPECT_EQ(failure_of([] { read(AtomicInt, "2147483647"); }),
            "Wrong_Args: int value: 2147483647 is out of bounds");
  EXPECT_EQ(failure_of([] { read(AtomicAnyURI, "é"); }), "URI_Error: Mal formed URI é");
  EXPECT_TRUE(failure_of([] { read(AtomicQName, "q:a"); }).starts_with("Undefined"));
  // The same three texts as above, but here failure is an empty result instead of an error.
  EXPECT_FALSE(parse_value(environment(), AtomicInt, "2147483647"));
  EXPECT_FALSE(parse_value(environment(), AtomicAnyURI, "é"));
  EXPECT_FALSE(parse_value(environment(), AtomicQName, "q:a"));
}

TEST(LexicalForms, DoublesAreCorrectlyRounded) {
  // The fixed seed gives the same numbers on each run.
  std::mt19937_64 random(1);
  for (int i = 0; i < 100'000; ++i) {
    // The random shift spreads the numbers over lengths from one digit to twenty; without it
    // nearly all would have 19 or 20.
    std::string text = std::to_string(random() >> random() % 64);
    // The point may land at either end as well, so 42 can become .42, 4.2 or 42.
    text.insert(random() % (text.size() + 1), ".");
    const double nearest = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(parse_double(text), nearest) << text;
    // Counting the point, this leaves up to 17 digits for the route through decimal, which has to
    // round to the same double.
    if (text.size() <= 18) {
      ASSERT_EQ(decimal::of_string(text).to_double(), nearest) << text;
    }
  }
}

TEST(AtomicValue, GettersConvertNothing) {
  // Even closely related types are kept apart: an untyped text is not handed out as a string, nor
  // an int as an integer.
  EXPECT_EQ(failure_of([] { read(AtomicUntyped, "a").get<AtomicString>(); }),
            "Datamodel: Not a DataString");
  EXPECT_EQ(failure_of([] { read(AtomicInt, "1").get<AtomicInteger>(); }),
            "Datamodel: Not a AtomicInteger");
}

TEST(Comparisons, OrderValuesOfOneType) {
  using order = std::partial_ordering;
  // Strings are ordered by code and not by alphabet, so z comes before é. Qualified names are
  // either equal or unordered. A dateTime is ordered by the fields as written, so 12:00 with Z
  // comes before 13:00 with +01:00, and a difference beyond the twelfth digit of the seconds
  // doesn't count.
  const std::tuple<atomic_type, const char*, const char*, order> table[] = {
      {AtomicString, "z", "é", order::less},
      {AtomicString, "abc", "ab", order::greater},
      {AtomicBoolean, "0", "true", order::less},
      {AtomicDecimal, "1.50", "1.500000000000000000000", order::equivalent},
      {AtomicDouble, "-0", "0", order::equivalent},
      {AtomicDouble, "NaN", "NaN", order::unordered},
      {AtomicQName, "p:a", "p:a", order::equivalent},
      {AtomicQName, "p:a", "a", order::unordered},
      {AtomicDateTime, "2002-09-01T00:00:00Z", "2002-10-01T00:00:00Z", order::less},
      {AtomicDateTime, "2002-10-01T12:00:00Z", "2002-10-01T13:00:00+01:00", order::less},
      {AtomicDateTime, "2002-10-01T12:00:01Z", "2002-10-01T12:00:01.0000000000001Z",
       order::equivalent},
  };
  const std::hash<atomic_value> hash;
  for (const auto& [type, left, right, expected] : table) {
    const atomic_value a = read(type, left);
    const atomic_value b = read(type, right);
    EXPECT_TRUE((a <=> b) == expected) << left;
    EXPECT_EQ(a == b, std::is_eq(expected)) << left;
    // Equal values need equal hashes even when they were written differently, as 1.50 and
    // 1.500000000000000000000 are. Unequal values may collide, so they pass.
    EXPECT_TRUE(a != b || hash(a) == hash(b)) << left;
    // The three-way function has no result for unordered values: NaN against NaN gives -1, as does
    // less.
    EXPECT_EQ(atomic_value_compare(a, b), std::is_eq(expected) ? 0 : std::is_gt(expected) ? 1 : -1);
  }
}

TEST(Comparisons, PromoteNothing) {
  // Across types the operators quietly answer false, as for unordered values, while the compare
  // function below raises an error.
  EXPECT_FALSE(read(AtomicString, "a") == read(AtomicUntyped, "a"));
  EXPECT_FALSE(read(AtomicInt, "1") <= read(AtomicInteger, "1"));
  EXPECT_EQ(failure_of([] { atomic_value_compare(read(AtomicGDay, ""), read(AtomicGMonth, "")); }),
            "Parameter_Mismatch: Comparison between two incompatible values");
}

TEST(AtomicType, NamesAndSymbolsFollowTheEnumeration) {
  // Relies on the enumerators running from 0 without gaps, so that each index is a type.
  for (std::size_t i = 0; i < atomic_type_count; ++i) {
    const auto type = static_cast<atomic_type>(i);
    EXPECT_EQ(lookup_bltin_type(uqname_of_primitive_type(type)), type);
    // The symbol and the local name may differ in case, so case is ignored here. The lookup by
    // name does heed it: qname is not found below.
    EXPECT_STRCASEEQ(unit_symbol_of_base_type(type).name().local.c_str(),
                     std::string(local_name_of(type)).c_str());
    EXPECT_EQ(can_be_promoted_to(type).front(), type);
    // The promotions start with the type itself. Numeric types end at double, so for double the
    // first and last entry coincide, and the others end where they began.
    EXPECT_EQ(can_be_promoted_to(type).back(), is_numeric(type) ? AtomicDouble : type);
  }
  EXPECT_EQ(lookup_bltin_type({namespace_prefix("xs"), "int"}), AtomicInt);
  EXPECT_FALSE(lookup_bltin_type({namespace_prefix("xs"), "qname"}));
  EXPECT_FALSE(lookup_bltin_type({namespace_prefix("p"), "int"}));
}

}  // namespace
}  // namespace korvu::datatypes

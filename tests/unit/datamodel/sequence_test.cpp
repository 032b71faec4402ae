#include "datamodel/sequence.hpp"

#include <algorithm>
#include <random>
#include <vector>

#include "datamodel/tuple.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"

namespace korvu::test {
namespace {

using namespace datamodel;

// Sequences that share blocks are changed at random beside plain vectors, with sharing on and off.
// The items own their texts, so that the sanitizers see any reference that is dropped or kept too
// long. A few items are nodes, written "<n>", so that a remembered test that no item is a node must
// be forgotten in time.
class sequence_sharing : public testing::TestWithParam<bool> {};

TEST_P(sequence_sharing, behaves_as_a_vector_however_its_storage_is_shared) {
  const block_sharing rule(GetParam());
  std::mt19937 random(1);
  std::vector<sequence> sequences(4);
  std::vector<std::vector<std::string>> vectors(4);
  const item a_node = element("n");
  const auto make = [&](const std::string& written) {
    return written == "<n>" ? a_node : text(written);
  };
  for (int round = 0; round < 20'000; ++round) {
    const std::size_t target = random() % 4;
    const std::size_t source = random() % 4;
    sequence& actual = sequences[target];
    std::vector<std::string>& expected = vectors[target];
    const std::vector<std::string> other = vectors[source];
    const std::string fresh = random() % 16 == 0 ? "<n>" : std::to_string(round);
    switch (expected.size() > 50 ? 0 : random() % 9) {
      case 0:
        expected.resize(random() % (expected.size() + 1) / 2);
        actual.truncate(expected.size());
        break;
      case 1:
        actual = sequences[source];
        expected = other;
        break;
      case 2:
        actual.append(sequences[source]);
        expected.insert(expected.end(), other.begin(), other.end());
        break;
      case 3:
        if (!expected.empty()) actual.edit().back() = make(expected.back() = fresh);
        break;
      case 4: actual.reserve(random() % 9); break;
      case 6: {
        sequence front{make(fresh)};
        front.append(random() % 2 == 0 ? std::move(actual) : sequence(actual));
        actual = std::move(front);
        expected.insert(expected.begin(), fresh);
        break;
      }
      case 5: {
        const std::size_t start = random() % (other.size() + 2);
        const std::size_t count = random() % (other.size() + 2);
        actual = sequences[source].slice(start, count);
        expected.assign(other.begin() + std::min(start, other.size()),
                        other.begin() + std::min(start + count, other.size()));
        break;
      }
      default: actual.push_back(make(expected.emplace_back(fresh)));
    }
    for (std::size_t each = 0; each < 4; ++each) {
      std::vector<std::string> held;
      for (const item& member : sequences[each])
        held.emplace_back(member.is_node() ? "<n>" : member.get_atomic().text());
      ASSERT_EQ(held, vectors[each]) << "in round " << round;
      const bool has_node = std::count(held.begin(), held.end(), "<n>") != 0;
      ASSERT_EQ(sequences[each].holds_no_node(), !has_node) << "in round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(sharing, sequence_sharing, testing::Bool());

// Items put before and after a sequence by turns, as ($n, $s, $n) does in a recursion, fill the
// free slots at both ends of its block, which a new block gives as it replaces the old one. With
// sharing off, a block that another sequence holds is never written, so each step copies.
TEST_P(sequence_sharing, grows_at_both_ends_in_place) {
  const block_sharing rule(GetParam());
  sequence grown{number(0)};
  int moves = 0;
  for (int each = 1; each <= 1000; ++each) {
    const item* first = grown.data();
    sequence front{number(-each)};
    front.append(std::move(grown));
    front.push_back(number(each));
    moves += &front[1] != first;
    grown = std::move(front);
  }
  EXPECT_EQ(grown.size(), 2001);
  EXPECT_EQ(test::int_value(sequence(grown.front())), -1000);
  EXPECT_EQ(test::int_value(sequence(grown[1000])), 0);
  EXPECT_EQ(test::int_value(sequence(grown.back())), 1000);
  if (GetParam()) {
    EXPECT_LT(moves, 20);
  } else {
    EXPECT_EQ(moves, 1000);
  }
}

TEST(sequence, shares_a_long_sequence_that_is_appended_to_an_empty_one) {
  const sequence source{number(1), number(2), number(3)};
  sequence target;
  target.append(source);
  EXPECT_EQ(target.data(), source.data());
}

// What makes a recursion that takes the tail, appends an item or puts one before cost linear time
// and memory.
TEST(sequence, a_tail_shares_its_block_and_an_item_next_to_a_run_fills_a_free_slot_in_place) {
  sequence whole;
  for (int each = 0; each < 100; ++each) whole.push_back(number(each));
  const sequence rest = whole.tail();
  EXPECT_EQ(rest.data(), whole.data() + 1);

  sequence longer = rest;
  longer.push_back(number(100));
  EXPECT_EQ(longer.data(), rest.data());
  sequence other = rest;
  other.push_back(number(-1));  // the slot after `rest` is taken now
  EXPECT_NE(other.data(), rest.data());
  EXPECT_EQ(rest.size(), 99);
  EXPECT_EQ(test::int_value(sequence(longer.back())), 100);
  EXPECT_EQ(test::int_value(sequence(other.back())), -1);
  EXPECT_NE(whole.slice(90).data(), whole.data() + 90);  // a short run is copied

  // The first item put before a long sequence makes room for more.
  sequence front{number(-2)};
  front.append(whole);
  sequence again{number(-3)};
  again.append(front);
  EXPECT_EQ(again.data(), front.data() - 1);
  EXPECT_EQ(test::int_value(sequence(front.front())), -2);
  EXPECT_EQ(again.size(), 102);
}

TEST(sequence, refuses_what_it_does_not_hold) {
  const sequence two{number(1), number(2)};
  EXPECT_EQ(failure_of([] { sequence().head(); }), "Empty_Sequence: Empty forest");
  EXPECT_EQ(failure_of([] { sequence().tail(); }), "Empty_Sequence: Empty forest");
  EXPECT_EQ(test::int_value(two.tail()), 2);
  EXPECT_EQ(failure_of([&] { two.single(); }),
            "Not_A_Singleton_Sequence_Error: Not a singleton forest");
  EXPECT_EQ(failure_of([&] { extract_optional_item(two); }),
            "Parameter_Mismatch: Was expecting an optional parameter");
  EXPECT_EQ(failure_of([] { number(1).get_node(); }), "Datamodel: Instance is not a node");
  EXPECT_EQ(failure_of([] { item(element("a")).get_atomic(); }),
            "Datamodel: Instance is not a value");
  EXPECT_EQ(failure_of([] { element("a").require(AttributeNode); }),
            "Datamodel: Not an AttributeNode ");
}

TEST(tuple, gives_the_first_field_of_a_name) {
  const uqname x{{}, "x"};
  const item record = create_tuple(make_tuple_shape({x, x}), {{number(1), number(2)}, number(3)});
  EXPECT_EQ(record.get_tuple().access(x).size(), 2);
  EXPECT_EQ(failure_of([&] {
              record.get_tuple().access({{}, "y"});
            }),
            "Datamodel: Tuple component y not found in tuple");
  EXPECT_EQ(serialize_extended_value("unused", {record, record}), repeated("[x,1, 2; x,3; ]\n", 2));
}

TEST(tuple, streams_join_with_the_empty_sequence_but_not_with_values) {
  const sequence stream{create_tuple(make_tuple_shape({{{}, "x"}}), {number(1)}),
                        create_tuple(make_tuple_shape({}), {})};
  sequence joined;
  for (const sequence& part : {sequence(), stream, sequence(), stream}) {
    concat_extended_values(joined, part);
  }
  EXPECT_EQ(joined.size(), 2);
  EXPECT_EQ(failure_of([&] { concat_extended_values(joined, number(1)); }),
            "Internal_Error: Converting a mix of tuples and values!");
}

}  // namespace
}  // namespace korvu::test

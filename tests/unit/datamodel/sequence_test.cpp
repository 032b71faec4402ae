#include "datamodel/sequence.hpp"

#include <random>
#include <vector>

#include "datamodel/tuple.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"

namespace korvu::test {
namespace {

using namespace datamodel;

// Sequences that share blocks are changed at random beside plain vectors. The items own their
// texts, so that the sanitizers see any reference that is dropped or kept too long.
TEST(sequence, behaves_as_a_vector_however_its_storage_is_shared) {
  std::mt19937 random(1);
  std::vector<sequence> sequences(4);
  std::vector<std::vector<std::string>> vectors(4);
  for (int round = 0; round < 20'000; ++round) {
    const std::size_t target = random() % 4;
    const std::size_t source = random() % 4;
    sequence& actual = sequences[target];
    std::vector<std::string>& expected = vectors[target];
    const std::vector<std::string> other = vectors[source];
    const std::string fresh = std::to_string(round);
    switch (expected.size() > 50 ? 0 : random() % 8) {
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
        if (!expected.empty()) actual.edit().back() = text(expected.back() = fresh);
        break;
      case 4: actual.reserve(random() % 9); break;
      case 5: {
        const std::size_t start = random() % (other.size() + 2);
        const std::size_t count = random() % (other.size() + 2);
        actual = sequences[source].slice(start, count);
        expected.assign(other.begin() + std::min(start, other.size()),
                        other.begin() + std::min(start + count, other.size()));
        break;
      }
      default: actual.push_back(text(expected.emplace_back(fresh)));
    }
    for (std::size_t each = 0; each < 4; ++each) {
      std::vector<std::string> held;
      for (const item& member : sequences[each]) held.emplace_back(member.get_atomic().text());
      ASSERT_EQ(held, vectors[each]) << "in round " << round;
    }
  }
}

TEST(sequence, shares_a_long_sequence_that_is_appended_to_an_empty_one) {
  const sequence source{number(1), number(2), number(3)};
  sequence target;
  target.append(source);
  EXPECT_EQ(target.data(), source.data());
}

// What makes a recursion that takes the tail or appends an item cost linear time and memory.
TEST(sequence, a_tail_shares_its_block_and_an_append_at_the_end_of_a_run_fills_it_in_place) {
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
  EXPECT_EQ(extract_int_item(sequence(longer.back())), 100);
  EXPECT_EQ(extract_int_item(sequence(other.back())), -1);
  EXPECT_NE(whole.slice(90).data(), whole.data() + 90);  // a short run is copied
}

TEST(sequence, refuses_what_it_does_not_hold) {
  const sequence two{number(1), number(2)};
  EXPECT_EQ(failure_of([] { sequence().head(); }), "Empty_Sequence: Empty forest");
  EXPECT_EQ(failure_of([] { sequence().tail(); }), "Empty_Sequence: Empty forest");
  EXPECT_EQ(extract_int_item(two.tail()), 2);
  EXPECT_EQ(failure_of([&] { two.single(); }),
            "Not_A_Singleton_Sequence_Error: Not a singleton forest");
  EXPECT_EQ(failure_of([&] { extract_optional_item(two); }),
            "Parameter_Mismatch: Was expecting an optional parameter");
  EXPECT_EQ(failure_of([] { extract_float_item(item::of<AtomicDouble>(1)); }),
            "Parameter_Mismatch: Was expecting an float atomic value");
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

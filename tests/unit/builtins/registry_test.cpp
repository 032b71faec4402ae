// What no query can reach, because signatures and overloads stand in the way.
#include "evaluation/builtins/registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/serialization.hpp"
#include "evaluation/xerror.hpp"
#include "support/failures.hpp"
#include "types/schema/schema.hpp"

namespace korvu::bltin {
namespace {

using namespaces::fn_name;
using namespaces::kvu_name;
using namespaces::op_name;

// One item converts to a sequence of length one. In the calls below {one, two} is therefore two
// arguments, while {{two, one, two}} is a single argument holding three items.
const item one = item::of<AtomicInt>(1);
const item two = item::of<AtomicInt>(2);
const item word = item::of<AtomicString>("word");

// The serialised result, or the error.
std::string call(const rqname& name, const std::vector<sequence>& arguments) {
  try {
    sequence result;
    // The arity looked up is the number of arguments given, so this helper cannot call a function
    // with too few of them. The lookup is inside the try block, and its own errors come back as
    // text too.
    lookup_bltin_fctn(name, arguments.size())({nsenv::empty_nsenv(), schema()}, arguments, result);
    std::string text = datamodel::serialize_value("", result);
    // One trailing character is dropped from the serialised text. This needs a non-empty string
    // even for an empty result, as when nequal below is expected to give "".
    text.pop_back();
    return text;
  } catch (const error::query& failure) {
    return failure.what();
  }
}

TEST(Registry, EveryVariantOfAGenericFunctionIsRegistered) {
  for (const overload& generic : overload_table()) {
    for (const atomic_type type : generic.variant_types)
      EXPECT_TRUE(find_bltin_fctn(generic.variant_name(type), generic.arity)) << generic.local;
  }
}

TEST(Registry, FindsByNamespaceNameAndArity) {
  // The function count exists under fn_name, as the next test shows, so the namespace takes part
  // in the search. A failed find gives a false value, whereas the lookup behind the helper throws
  // an error that names the function and its arity.
  EXPECT_FALSE(find_bltin_fctn(op_name("count"), 1));
  EXPECT_FALSE(find_bltin_fctn(op_name("QName-lt"), 2));
  EXPECT_FALSE(find_bltin_fctn(fn_name("sum-*"), 1));
  EXPECT_EQ(call(fn_name("subsequence"), {one}),
            "Unknown_Error: Builtin function "
            "\"http://www.w3.org/2002/11/xquery-functions\":subsequence with arity 1 not found");
  EXPECT_EQ(call(fn_name("unique-ID"), {one}),
            "Prototype_Error: Function unique-ID not supported in Korvu version 0.3.0");
}

TEST(Registry, FunctionsCheckTheirOwnArguments) {
  // Finding the function by arity 1 and then passing no arguments reaches the function's own
  // check, which the helper above cannot do.
  EXPECT_EQ(test::failure_of([] {
              sequence result;
              find_bltin_fctn(fn_name("count"), 1)({nsenv::empty_nsenv(), schema()}, {}, result);
            }),
            "Parameter_Mismatch:  in built-in function");
  // Nothing is promoted at this level: a float is refused where a double is wanted, and an int
  // where an integer is wanted.
  EXPECT_EQ(call(fn_name("floor"), {item::of<AtomicFloat>(1)}),
            "Internal_Error: Function parameter is not a double");
  EXPECT_EQ(call(fn_name("max-integer"), {one}),
            "Internal_Error: Function parameter is not an integer");
  EXPECT_EQ(call(fn_name("floor"), {sequence()}),
            "Not_A_Singleton_Sequence_Error: Not a singleton forest");
  EXPECT_EQ(call(fn_name("name"), {one}), "Internal_Error: fn:name function: argument not a node");
  EXPECT_EQ(call(op_name("except"), {one, sequence()}), "Datamodel: Instance is not a node");
}

TEST(Registry, GenericComparisonsAndSortsTakeAnyItems) {
  EXPECT_EQ(call(op_name("equal"), {{one, word}, {one, word}}), "true");
  // An empty operand makes the comparison empty, neither true nor false.
  EXPECT_EQ(call(op_name("nequal"), {one, sequence()}), "");
  EXPECT_EQ(call(op_name("lt"), {one, two}), "true");
  EXPECT_EQ(call(op_name("gt"), {one, two}), "false");
  EXPECT_EQ(call(op_name("ge"), {one, one}), "true");
  // An int and a string have no order, so the comparison is false. Sorting the same pair further
  // down throws instead.
  EXPECT_EQ(call(op_name("le"), {one, word}), "false");
  // Plain values are sorted by their value. The first form keeps the repeated 2 and the distinct
  // form drops it.
  EXPECT_EQ(call(kvu_name("docorder"), {{two, one, two}}), "1, 2, 2");
  EXPECT_EQ(call(kvu_name("distinct-docorder"), {{two, one, two}}), "1, 2");
  EXPECT_EQ(call(kvu_name("docorder"), {{one, word}}),
            "Parameter_Mismatch: Comparison between two incompatible values");
}

TEST(Xerror, BecomesAnOrdinaryError) {
  // A missing payload gives the bare message, a single item is appended as text, and a longer
  // sequence is itself reported as an internal error.
  const auto downgraded = [](const std::optional<sequence>& payload) {
    return test::failure_of([&] { xerror::downgrade_error(payload); });
  };
  EXPECT_EQ(downgraded(std::nullopt), "Error: 'xf:error' function raised");
  EXPECT_EQ(downgraded(sequence(word)), "Error: 'xf:error' function raised: word");
  EXPECT_EQ(downgraded(sequence{one, two}),
            "Internal_Error: xf:error function: argument not an item");
}

}  // namespace
}  // namespace korvu::bltin

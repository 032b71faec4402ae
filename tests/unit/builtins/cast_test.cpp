/*
 * Runs casts between atomic types and compares the result, or the error text, with an expected
 * string. Source values are read from text first and then handed to the cast, both in an empty
 * namespace environment. Both steps run inside the same try block, so a text that cannot be read
 * as its source type shows up in the same way as a refused cast. The last test covers the trying
 * form, which reports most refusals as an empty result instead of an exception.
 */
#include "evaluation/cast.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundations/values/canonical_text.hpp"
#include "foundations/values/lexical_forms.hpp"
#include "support/failures.hpp"

namespace korvu::cast {
namespace {

atomic_value read(atomic_type type, std::string_view text) {
  return datatypes::value_of_untyped(nsenv::empty_nsenv(), type, text);
}

// The canonical text of the result, or the error.
std::string outcome(atomic_type source, std::string_view text, atomic_type target) {
  try {
    return datatypes::serialize_atomic_value(
        eval_cast(nsenv::empty_nsenv(), target, read(source, text)));
  } catch (const error::query& failure) {
    return failure.what();
  }
}

// + succeeds, C is a Cast_Error, P a Prototype_Error, V a Validation_Error.
char verdict(atomic_type source, atomic_type target) {
  // The source text has to be readable as its own type, or the column would show the reading error
  // instead of the cast. "1" is neither a dateTime nor a name, so those two sources need texts of
  // their own.
  const char* text = source == AtomicDateTime ? "2002-10-10T12:00:00Z"
                     : source == AtomicQName  ? "a"
                                              : "1";
  try {
    // No row expects '?', so a cast that yields a value of the wrong type fails the test instead
    // of passing as a success.
    return eval_cast(nsenv::empty_nsenv(), target, read(source, text)).type() == target ? '+' : '?';
  } catch (const error::query& failure) {
    // This relies on the message starting with the name of the error: "Cast_Error: ..." gives C.
    return *failure.what();
  }
}

TEST(Cast, EveryPairOfTypesHasItsVerdict) {
  // A row for each target and a column for each source, both in the order of atomic_type.
  const std::string_view expected[atomic_type_count] = {
      "++++++++++++++++++++++",  // string
      "+++++CCCCCCCCC++CCC+++",  // boolean
      "+C+CCCCCCCCCCCCCCCC+++",  // decimal
      "+C+++CCCCCCCCCCCCCC+++",  // float
      "+C+++CCCCCCCCCCCCCC+++",  // double
      "PPPPPPPPPPPPPPPPPPPPPP",  // duration
      "VCCCCPPPPPPPPPCCCCCCCV",  // dateTime
      "PPPPPPPPPPPPPPPPPPPPPP",  // time
      "PPPPPPPPPPPPPPPPPPPPPP",  // date
      "PPPPPPPPPPPPPPPPPPPPPP",  // gYearMonth
      "PPPPPPPPPPPPPPPPPPPPPP",  // gYear
      "PPPPPPPPPPPPPPPPPPPPPP",  // gMonthDay
      "PPPPPPPPPPPPPPPPPPPPPP",  // gDay
      "PPPPPPPPPPPPPPPPPPPPPP",  // gMonth
      "CCCCCCCCCCCCCCCCCCCCCC",  // hexBinary
      "CCCCCCCCCCCCCCCCCCCCCC",  // base64Binary
      "+CCCCCCCCCCCCCCC+CCCC+",  // anyURI
      "VCCCCCCCCCCCCCCCC+CCCV",  // QName
      "PPPPPPPPPPPPPPPPPPPPPP",  // NOTATION
      "+C+CCCCCCCCCCCCCCCC+++",  // integer
      "+C+CCCCCCCCCCCCCCCC+++",  // int
      "++++++++++++++++++++++",  // untyped
  };
  // A type added to atomic_type lengthens the rows and leaves an empty last entry in the table, so
  // the test fails until both a row and a column are added. As an example of reading it, the QName
  // row begins with V because the string "1" is not a valid name, and its lone + stands under the
  // source QName.
  for (std::size_t target = 0; target < atomic_type_count; ++target) {
    std::string row;
    for (std::size_t source = 0; source < atomic_type_count; ++source)
      row += verdict(static_cast<atomic_type>(source), static_cast<atomic_type>(target));
    EXPECT_EQ(row, expected[target]) << datatypes::local_name_of(static_cast<atomic_type>(target));
  }
}

TEST(Cast, WordsItsRefusals) {
  // Messages are compared in full, so the article and the spelling of a type name count.
  // 1073741824 is 2 to the power 30 and is already too large for an int; decimal, integer and
  // string sources each word that differently. A decimal is quoted as a fraction, so 2.5 appears
  // as 5/2.
  const std::tuple<atomic_type, const char*, atomic_type, const char*> table[] = {
      {AtomicDouble, "1", AtomicDecimal, "Cast_Error: Cannot cast a Double value to a Decimal"},
      {AtomicAnyURI, "a", AtomicInt, "Cast_Error: Cannot cast a URI value to an Int"},
      {AtomicAnyURI, "a", AtomicQName, "Cast_Error: Cannot cast a AnyURI value to a QName"},
      {AtomicInteger, "1", AtomicAnyURI, "Cast_Error: Cannot cast a Integer value to a AnyURI"},
      {AtomicHexBinary, "true", AtomicBoolean,
       "Cast_Error: Cannot cast a HexBinary value to a Boolean"},
      {AtomicString, "1", AtomicBase64Binary, "Cast_Error: Cannot cast to a Base64Binary"},
      {AtomicGDay, "", AtomicDateTime, "Prototype_Error: Cannot cast a GDay value to a DateTime"},
      {AtomicString, "", AtomicGYearMonth, "Prototype_Error: Cast to a GYearMonth not supported"},
      {AtomicUntyped, " true", AtomicBoolean,
       "Cast_Error: Cannot cast String value: \" true\" to a Boolean"},
      {AtomicDecimal, "2.5", AtomicInteger, "Cast_Error: Cannot cast decimal : 5/2 into an int"},
      {AtomicDecimal, "1073741824", AtomicInt,
       "Cast_Error: Cannot cast decimal : 1073741824 into an int"},
      {AtomicInteger, "1073741824", AtomicInt,
       "Cast_Error: Cannot cast integer : 1073741824 into an int"},
      {AtomicString, "1073741824", AtomicInt, "Wrong_Args: int value: 1073741824 is out of bounds"},
  };
  for (const auto& [source, text, target, message] : table)
    EXPECT_EQ(outcome(source, text, target), message);
}

TEST(Cast, TryingThrowsOnlyForMalformedUrisAndUnboundPrefixes) {
  const auto attempt = [](atomic_type target, std::string_view text) {
    return try_cast(nsenv::empty_nsenv(), target, read(AtomicUntyped, text));
  };
  // Text of the wrong form and a number out of range both give an empty result. "a b" is no QName
  // at all and is treated likewise, whereas "q:a" below is well formed but has a prefix that the
  // empty environment does not bind, and that throws.
  EXPECT_FALSE(attempt(AtomicInt, "1.5"));
  EXPECT_FALSE(attempt(AtomicInt, "1073741824"));
  EXPECT_FALSE(attempt(AtomicQName, "a b"));
  EXPECT_EQ(test::failure_of([&] { attempt(AtomicAnyURI, "a b"); }),
            "URI_Error: Mal formed URI a b");
  EXPECT_TRUE(test::failure_of([&] { attempt(AtomicQName, "q:a"); }).starts_with("Undefined"));
}

}  // namespace
}  // namespace korvu::cast

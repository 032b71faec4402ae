// A text is read by the lexical form of the target; any other value is converted or refused by its
// type. `try_cast` only finds out whether the cast succeeds, and `refuse` words the failure.
#include "evaluation/cast.hpp"

#include <algorithm>
#include <string>

#include "evaluation/builtins/effective_boolean.hpp"
#include "foundations/error.hpp"
#include "foundations/names/qname_lexer.hpp"
#include "foundations/values/bounded_int.hpp"
#include "foundations/values/canonical_text.hpp"
#include "foundations/values/lexical_forms.hpp"

namespace korvu::cast {

// The default branch reads a decimal without a check of its own, so callers must first make sure
// that the type is exact, as from_number does with is_exact.
decimal exact_value_of(const atomic_value& number) {
  switch (number.type()) {
    case AtomicInt: return integer(number.get<AtomicInt>());
    case AtomicInteger: return number.get<AtomicInteger>();
    default: return number.get<AtomicDecimal>();
  }
}

// Here the default branch stands for xs:double, so the argument must be a number.
double double_value_of(const atomic_value& number) {
  switch (number.type()) {
    case AtomicInt: return number.get<AtomicInt>();
    case AtomicInteger: return number.get<AtomicInteger>().to_double();
    case AtomicDecimal: return number.get<AtomicDecimal>().to_double();
    case AtomicFloat: return number.get<AtomicFloat>();
    default: return number.get<AtomicDouble>();
  }
}

namespace {

using datatypes::capitalised_name_of;

bool is_plain_text(atomic_type type) { return type == AtomicString || type == AtomicUntyped; }
bool is_binary(atomic_type type) { return type == AtomicHexBinary || type == AtomicBase64Binary; }
// Relies on the order of the enumerators: whatever is declared between AtomicDuration and
// AtomicGMonth counts as temporal.
bool is_temporal(atomic_type type) { return AtomicDuration <= type && type <= AtomicGMonth; }
bool is_exact(atomic_type type) {
  return type == AtomicInt || type == AtomicInteger || type == AtomicDecimal;
}

// Only builds the error, which the caller throws. The kind is a parameter because
// require_supported reports a Prototype_Error and refuse a Cast_Error with the same wording.
error::query refusal(query_error_kind kind, atomic_type source, atomic_type target) {
  const bool is_uri = source == AtomicAnyURI && target != AtomicQName;
  const char* article = target == AtomicInt || target == AtomicInteger ? "an " : "a ";
  return error::query(kind, "Cannot cast a " + (is_uri ? "URI" : capitalised_name_of(source)) +
                                " value to " + article + capitalised_name_of(target));
}

// Throws instead of giving nothing, so even try_cast reports these pairs as errors. With
// xs:dateTime as the target only temporal sources are stopped, and a text goes on to be parsed.
// The other temporal types and NOTATION are refused for every source.
void require_supported(atomic_type source, atomic_type target) {
  if (target == AtomicDateTime) {
    if (is_temporal(source)) throw refusal(error::Prototype_Error, source, target);
  } else if (is_temporal(target) || target == AtomicNOTATION) {
    throw error::query(error::Prototype_Error,
                       "Cast to a " + capitalised_name_of(target) + " not supported");
  }
}

// Differs from the canonical text for floating-point numbers and QNames.
std::string text_of(const atomic_value& value) {
  switch (value.type()) {
    case AtomicFloat: return datatypes::general_float_text(value.get<AtomicFloat>());
    case AtomicDouble: return datatypes::general_float_text(value.get<AtomicDouble>());
    case AtomicQName: return value.get<AtomicQName>().prefix_string();
    default: return datatypes::serialize_atomic_value(value);
  }
}

// Gives a plain value, not an optional, since a cast to a string or to untyped data has no
// refusal. Values that already hold text keep it under the new type, and the others are formatted
// first.
atomic_value to_text(atomic_type target, const atomic_value& value) {
  if (datatypes::is_textual(value.type())) return value.share_text(target, value.text());
  return atomic_value::copy_text(target, text_of(value));
}

// Unlike the lexical form of xs:boolean, this ignores the case of letters.
std::optional<atomic_value> boolean_of_text(std::string_view text) {
  // Setting the bit by which ASCII cases differ turns 'T' (84) into 't' (116) and leaves 't' as it
  // is. std::equal gets both ends of both ranges, so a text of another length simply does not
  // match. Blanks are not trimmed.
  const auto spells = [&](std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(),
                      [](char c, char letter) { return (c | ('a' - 'A')) == letter; });
  };
  if (text == "1" || spells("true")) return atomic_value::build<AtomicBoolean>(true);
  if (text == "0" || spells("false")) return atomic_value::build<AtomicBoolean>(false);
  return std::nullopt;
}

std::optional<atomic_value> from_text(const nsenv& env, atomic_type target, std::string_view text) {
  if (target == AtomicBoolean) return boolean_of_text(text);
  // A malformed URI and an unbound prefix are errors even to a caller that is only trying.
  if (target == AtomicAnyURI || (target == AtomicQName && qname_lexer::parse_qname(text)))
    return datatypes::value_of_untyped(env, target, text);
  // A text that does not even have the form of a QName also comes here, and so gives nothing
  // instead of throwing.
  return datatypes::parse_value(env, target, text);
}

// The target must be one of the three exact types. A fraction is refused, not cut off: 2.5 gives
// no integer, while 3.0 gives 3. An xs:int must also fit in 32 bits, so 2147483648 gives nothing.
std::optional<atomic_value> from_exact_number(atomic_type target, const decimal& number) {
  if (target == AtomicDecimal) return atomic_value::build<AtomicDecimal>(number);
  if (!number.is_integral()) return std::nullopt;
  if (target == AtomicInteger) return atomic_value::build<AtomicInteger>(number.to_integer());
  const std::optional<std::int32_t> narrowed = bounded_int::narrow(number.to_integer());
  return narrowed ? std::optional(atomic_value::build<AtomicInt>(*narrowed)) : std::nullopt;
}

std::optional<atomic_value> from_number(atomic_type target, const atomic_value& number) {
  if (target == AtomicDouble) return atomic_value::build<AtomicDouble>(double_value_of(number));
  if (target == AtomicFloat) return atomic_value::build<AtomicFloat>(double_value_of(number));
  if (target == AtomicBoolean)
    return atomic_value::build<AtomicBoolean>(bltin::effective_boolean_value(number));
  // Floats and doubles do not convert to exact types here, whatever their value. The test also
  // upholds the precondition of exact_value_of.
  if (!is_exact(target) || !is_exact(number.type())) return std::nullopt;
  return from_exact_number(target, exact_value_of(number));
}

// Throws the reason for which try_cast gave nothing.
[[noreturn]] void refuse(const nsenv& env, atomic_type target, const atomic_value& value) {
  const atomic_type source = value.type();
  if (is_binary(target))
    throw error::query(error::Cast_Error, "Cannot cast to a " + capitalised_name_of(target));
  // Must come before the general case for texts, because try_cast reads booleans with
  // boolean_of_text and not with value_of_untyped.
  if (is_plain_text(source) && target == AtomicBoolean) {
    throw error::query(error::Cast_Error, "Cannot cast String value: \"" +
                                              std::string(value.text()) + "\" to a Boolean");
  }
  // These conversions word their own failures.
  if (is_plain_text(source)) datatypes::value_of_untyped(env, target, value.text());
  if (source == AtomicInteger && target == AtomicInt)
    bounded_int::int_of_integer(value.get<AtomicInteger>());
  // Covers both ways in which a decimal fails: it has a fraction, or it is integral but too large
  // for an xs:int.
  if (source == AtomicDecimal && is_exact(target)) throw_not_an_int(value.get<AtomicDecimal>());
  throw refusal(error::Cast_Error, source, target);
}

}  // namespace

// The order of the tests decides the outcome. Text targets come first because they accept every
// source. Binary and unsupported targets are dealt with before the shortcut for equal types, so a
// NOTATION value is refused even as its own type.
std::optional<atomic_value> try_cast(const nsenv& env, atomic_type target,
                                     const atomic_value& value) {
  const atomic_type source = value.type();
  if (is_plain_text(target)) return to_text(target, value);
  if (is_binary(target)) return std::nullopt;
  require_supported(source, target);
  if (source == target) return value;
  if (is_plain_text(source)) return from_text(env, target, value.text());
  if (datatypes::is_numeric(source)) return from_number(target, value);
  // With one character only "1" and "0" can match. Without the length test the base64 text "true",
  // four legal digits, would pass for the word.
  if (is_binary(source) && target == AtomicBoolean && value.text().size() == 1)
    return boolean_of_text(value.text());
  return std::nullopt;
}

// A successful cast does its work once. Only a failure pays for a second pass, in which refuse
// finds the message, so refuse must follow the same cases as try_cast.
atomic_value eval_cast(const nsenv& env, atomic_type target, const atomic_value& value) {
  if (std::optional<atomic_value> result = try_cast(env, target, value)) return std::move(*result);
  refuse(env, target, value);
}

}  // namespace korvu::cast

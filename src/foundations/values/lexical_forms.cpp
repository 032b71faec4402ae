/*
 * Checks texts against the forms of the atomic types and builds values from them. One scanner
 * splits off the sign and digits, and the integer, decimal and double parsers decide from its
 * result. The parsers report a malformed text by returning nothing; `value_of_untyped` is built on
 * them and turns that into an error. Checking comes before conversion throughout, because the
 * conversions of integers and decimals require well-formed input.
 */
#include "foundations/values/lexical_forms.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "foundations/error.hpp"
#include "foundations/names/qname_lexer.hpp"
#include "foundations/names/resolve.hpp"
#include "foundations/values/bounded_int.hpp"

namespace korvu::datatypes {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A number of up to fifteen digits is an exact double, and so is each of these.
constexpr std::array powers_of_ten = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The start of a text, as far as it is a sign and digits with at most one point among them.
struct mantissa {
  std::uint64_t digits = 0;  // as one number; meaningless once there are too many
  // Counts the digits on both sides of the point, leading zeros included.
  std::size_t digit_count = 0;
  std::size_t fraction_digit_count = 0;
  bool has_point = false;
  std::string_view rest;

  // A digit is required, so an empty text, a lone sign and a lone point are no numbers.
  bool is_whole_text() const { return digit_count > 0 && rest.empty(); }
};

// For "-12.5e3" this gives the digits 125, a count of 3 with 1 in the fraction, and the rest "e3".
// The sign is skipped and not recorded; callers look at the text for it.
inline mantissa scan_mantissa(std::string_view text) {
  mantissa found;
  const char* next = text.begin();
  const auto scan_digits = [&] {
    const char* first = next;
    for (; next != text.end() && '0' <= *next && *next <= '9'; ++next)
      found.digits = found.digits * 10 + (*next - '0');
    return static_cast<std::size_t>(next - first);
  };
  if (text.starts_with('-') || text.starts_with('+')) ++next;
  found.digit_count = scan_digits();
  if (next != text.end() && *next == '.') {
    ++next;
    found.has_point = true;
    found.fraction_digit_count = scan_digits();
    found.digit_count += found.fraction_digit_count;
  }
  found.rest = {next, text.end()};
  return found;
}

bool is_integer_text(std::string_view text) {
  const mantissa found = scan_mantissa(text);
  // "5." has to be refused by its point, as it would pass for a whole number by its digits.
  return found.is_whole_text() && !found.has_point;
}

bool is_exponent(std::string_view text) {
  // A sign may follow the letter, but a point or a second exponent may not.
  return (text.starts_with('e') || text.starts_with('E')) && is_integer_text(text.substr(1));
}

// Which way an unsigned number that no double holds is out of range.
bool is_too_large(std::string_view digits, std::string_view exponent) {
  const auto point = static_cast<double>(std::min(digits.find('.'), digits.size()));
  const auto first_significant = static_cast<double>(digits.find_first_not_of("0."));
  // Held as a double because the exponent may itself have any number of digits; one beyond the
  // range becomes an infinity, which still has the right sign. The recursion ends there, as an
  // exponent has no exponent of its own.
  const double power = exponent.empty() ? 0 : parse_double(exponent.substr(1)).value();
  return point - first_significant + power > 0;
}

// `text` is a well-formed number that ends with `exponent`, which may be empty.
double magnitude_of(std::string_view text, std::string_view exponent) {
  // `from_chars` takes no plus sign, and `parse_double` puts a minus sign back itself.
  if (text.front() == '-' || text.front() == '+') text.remove_prefix(1);
  double value = 0;
  // Overflow and underflow are reported by the same error code and leave `value` alone, hence the
  // closer look below.
  if (std::from_chars(text.begin(), text.end(), value).ec == std::errc()) return value;
  text.remove_suffix(exponent.size());
  return is_too_large(text, exponent) ? infinity : 0;
}

std::optional<double> parse_special_double(std::string_view text) {
  if (text == "INF") return infinity;
  if (text == "-INF") return -infinity;
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  return std::nullopt;
}

std::optional<std::int32_t> parse_int(std::string_view text) {
  const std::optional<integer> value = parse_integer(text);
  // An integer beyond 31 bits gives nothing here rather than an error.
  return value ? bounded_int::narrow(*value) : std::nullopt;
}

std::optional<any_uri> parse_uri(std::string_view text) {
  return any_uri::is_uri(text) ? std::optional(any_uri::process_uri(text)) : std::nullopt;
}

std::optional<uqname> parse_written_name(std::string_view text) {
  // The grammar is checked first, so that only a well-formed name is split into its parts.
  if (!qname_lexer::parse_qname(text)) return std::nullopt;
  return namespaces::uqname_element_of_string(text);
}

template <atomic_type Type, typename Payload>
std::optional<atomic_value> build_if(const std::optional<Payload>& payload) {
  if (!payload) return std::nullopt;
  return atomic_value::build<Type>(*payload);
}

std::string_view phrase_of(atomic_type type) {
  switch (type) {
    case AtomicInt:
    case AtomicInteger: return "an integer";
    case AtomicBoolean: return "a boolean";
    case AtomicDecimal: return "a decimal";
    case AtomicFloat: return "a float";
    case AtomicDouble: return "a double";
    case AtomicDateTime: return "a dateTime";
    // Reached for QNames: `value_of_untyped` handles URIs before it asks for a phrase, and the
    // types left over accept every text.
    default: return "a qname";
  }
}

}  // namespace

std::optional<bool> parse_boolean(std::string_view text) {
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

std::optional<integer> parse_integer(std::string_view text) {
  if (!is_integer_text(text)) return std::nullopt;
  return integer::of_string(text);
}

std::optional<decimal> parse_decimal(std::string_view text) {
  if (!scan_mantissa(text).is_whole_text()) return std::nullopt;
  return decimal::of_string(text);
}

std::optional<double> parse_double(std::string_view text) {
  const mantissa found = scan_mantissa(text);
  // These names carry their own sign and return before one is applied below. An empty text also
  // ends here, so `text.front()` has a character to read.
  if (found.digit_count == 0) return parse_special_double(text);
  double magnitude = 0;
  // Up to fifteen digits, which also keeps the index into the powers in range. 12.5 is computed as
  // 125 / 10.
  if (found.rest.empty() && found.digit_count < powers_of_ten.size()) {
    // The quotient of two exact doubles is correctly rounded.
    magnitude = static_cast<double>(found.digits) / powers_of_ten[found.fraction_digit_count];
  } else if (found.rest.empty() || is_exponent(found.rest)) {
    magnitude = magnitude_of(text, found.rest);
  } else {
    return std::nullopt;
  }
  // Negating the magnitude last also keeps the sign of "-0".
  return text.front() == '-' ? -magnitude : magnitude;
}

std::optional<anon_symbol> parse_qname(const nsenv& env, std::string_view text) {
  const std::optional<uqname> name = parse_written_name(text);
  // An undeclared prefix gives nothing here, so that name resolution is not asked for it.
  if (!name || !env.find(name->prefix)) return std::nullopt;
  return anon_symbol::intern(resolve::resolve_element_qname(env, *name));
}

std::optional<atomic_value> parse_value(const nsenv& env, atomic_type type, std::string_view text) {
  switch (type) {
    case AtomicBoolean: return build_if<AtomicBoolean>(parse_boolean(text));
    case AtomicInt: return build_if<AtomicInt>(parse_int(text));
    case AtomicInteger: return build_if<AtomicInteger>(parse_integer(text));
    case AtomicDecimal: return build_if<AtomicDecimal>(parse_decimal(text));
    case AtomicFloat: return build_if<AtomicFloat>(parse_double(text));
    case AtomicDouble: return build_if<AtomicDouble>(parse_double(text));
    case AtomicDateTime: return build_if<AtomicDateTime>(date_time::dateTime_of_string(text));
    case AtomicAnyURI: return build_if<AtomicAnyURI>(parse_uri(text));
    case AtomicQName: return build_if<AtomicQName>(parse_qname(env, text));
    // The remaining types hold text and take it as it is, so they cannot fail to parse.
    default: return atomic_value::copy_text(type, text);
  }
}

atomic_value value_of_untyped(const nsenv& env, atomic_type type, std::string_view text) {
  // These three have errors of their own.
  if (type == AtomicAnyURI) return atomic_value::build<AtomicAnyURI>(any_uri::process_uri(text));
  // An integer that is merely out of range is reported as out of bounds. Other texts fall through
  // to the general error.
  if (type == AtomicInt && is_integer_text(text))
    return atomic_value::build<AtomicInt>(bounded_int::int_of_string(text));
  if (type == AtomicQName) {
    // Skips the prefix check of `parse_qname` and leaves an undeclared prefix to name resolution.
    // A malformed name falls through and is reported as not a qname.
    if (const std::optional<uqname> name = parse_written_name(text))
      return atomic_value::build<AtomicQName>(
          anon_symbol::intern(resolve::resolve_element_qname(env, *name)));
  }
  if (std::optional<atomic_value> value = parse_value(env, type, text)) return std::move(*value);
  throw error::query(error::Validation_Error, "Text: \"" + std::string(text) + "\" not " +
                                                  std::string(phrase_of(type)) + " value");
}

}  // namespace korvu::datatypes

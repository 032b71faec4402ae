/*
 * Writes atomic values as text by switching on their type. Floats and doubles share one scientific
 * form, cut from a twelve-digit conversion, while the general form serves callers that want plain
 * digits, such as the seconds of a dateTime.
 */
#include "foundations/values/canonical_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace korvu::datatypes {
namespace {

// As printf's "%.12e" or "%.12g", whatever the locale.
std::string twelve_digits(double value, std::chars_format format) {
  // The longest finite text, such as -1.234567890123e-308, has 20 characters, so the conversion
  // cannot run out of room.
  std::array<char, 32> buffer{};
  return {buffer.data(), std::to_chars(buffer.begin(), buffer.end(), value, format, 12).ptr};
}

}  // namespace

std::string serialize_float(double value) {
  if (value == 0) return "0";
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  std::string text = twelve_digits(value, std::chars_format::scientific);
  const std::size_t mark = text.find('e');
  // `stoi` takes the sign and the padding of "+02" and gives 2.
  const int exponent = std::stoi(text.substr(mark + 1));
  const std::size_t last = text.find_last_not_of('0', mark - 1);
  // 123.45 arrives as 1.234500000000e+02 and is cut after the 5. For 1 the last character that is
  // no zero is the point, so one zero stays: 1.0E0.
  text.resize(text[last] == '.' ? last + 2 : last + 1);
  return text + "E" + std::to_string(exponent);
}

std::string general_float_text(double value) {
  // The sign of a NaN depends on the processor.
  if (std::isnan(value)) return "nan";
  std::string text = twelve_digits(value, std::chars_format::general);
  // 100 becomes "100.", while 1e-05 and inf hold a letter and stay as they are.
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += '.';
  return text;
}

std::string serialize_atomic_value(const atomic_value& value) {
  switch (value.type()) {
    case AtomicBoolean: return value.get<AtomicBoolean>() ? "true" : "false";
    case AtomicInt: return std::to_string(value.get<AtomicInt>());
    case AtomicInteger: return value.get<AtomicInteger>().to_string();
    case AtomicDecimal: return value.get<AtomicDecimal>().to_string();
    case AtomicFloat: return serialize_float(value.get<AtomicFloat>());
    case AtomicDouble: return serialize_float(value.get<AtomicDouble>());
    case AtomicDateTime: return date_time::string_of_dateTime(value.get<AtomicDateTime>());
    case AtomicAnyURI: return value.get<AtomicAnyURI>().text();
    case AtomicQName: return namespaces::string_of_rqname(value.get<AtomicQName>().name());
    default: return std::string(value.text());
  }
}

}  // namespace korvu::datatypes

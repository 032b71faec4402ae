/*
 * Reads and writes dates, times and dateTimes field by field. The readers consume a string_view
 * from the front, so their calls have to stand in the order of the fields, and ranges are checked
 * once the fields are read. A dateTime is cut at its "T" and at the start of its zone, and each
 * piece goes to its own reader; the zone offset is read as a time. Writing joins the same pieces
 * without padding.
 */
#include "foundations/values/date_time.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>

#include "foundations/values/canonical_text.hpp"
#include "foundations/values/lexical_forms.hpp"

namespace korvu::date_time {
namespace {

// In minutes, so that +14:00 is accepted and +14:01 is not.
constexpr int max_zone_minutes = 14 * 60;

bool starts_with_digit(std::string_view text) {
  return !text.empty() && '0' <= text.front() && text.front() <= '9';
}

// The readers take what they read off the front of `text`.
bool read(std::string_view& text, char expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(1);
  return true;
}

template <typename Number>
bool read_field(std::string_view& text, Number& field) {
  // `from_chars` would take a minus sign, so a field such as "-5" has to be stopped here.
  if (!starts_with_digit(text)) return false;
  const auto [end, failure] = std::from_chars(text.begin(), text.end(), field);
  text = {end, text.end()};
  // A number too large for the field fails here, although its digits have been consumed.
  return failure == std::errc();
}

int days_in_month(std::int64_t year, int month) {
  // 2000 is a leap year, 1900 is not.
  if (month == 2) return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 29 : 28;
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

std::optional<time_zone> zone_of_string(std::string_view text) {
  if (text == "Z") return time_zone{};
  // The text is not empty: the caller cuts it at the "Z" or sign that it found.
  const std::optional<time_of_day> offset = time_of_string(text.substr(1));
  // "Z" counts only when it stands alone, so "Z5:00" is refused although its offset reads well.
  if (text.front() == 'Z' || !offset || offset->seconds != 0 ||
      offset->hour * 60 + offset->minute > max_zone_minutes)
    return std::nullopt;
  return time_zone{*offset, text.front() == '+' ? 1 : -1};
}

std::string string_of_timezone(const time_zone& zone) {
  if (zone.relation == 0) return "Z";
  if (zone.relation != 1 && zone.relation != -1) return "Invalid relative";
  return fmt::format("{}{}:{}", zone.relation > 0 ? '+' : '-', zone.offset.hour,
                     zone.offset.minute);
}

// The seconds as the general text writes them, but with plain digits where that text has an
// exponent, which a time cannot hold: 1e-05 becomes 0.00001.
std::string seconds_text(double seconds) {
  std::string text = datatypes::general_float_text(seconds);
  const std::size_t mark = text.find('e');
  if (mark == std::string::npos) return text;
  // For 1e-05 the digits are "1" and the exponent is -5, so "0." and four zeros go in front.
  const int exponent = std::stoi(text.substr(mark + 1));
  const bool negative = text.front() == '-';
  std::string digits;
  for (const char c : std::string_view(text).substr(0, mark)) {
    if (c != '-' && c != '.') digits += c;
  }
  if (exponent < 0) {
    digits.insert(0, "0." + std::string(-exponent - 1, '0'));
  } else {
    // 1.5e+12 has the digits "15", which are filled up to thirteen before the point is set:
    // 1500000000000.
    digits.resize(std::max<std::size_t>(digits.size(), exponent + 1), '0');
    digits.insert(exponent + 1, ".");
  }
  return negative ? "-" + digits : digits;
}

}  // namespace

std::optional<date> date_of_string(std::string_view text) {
  date value{};
  // The sign is taken apart from the year because `read_field` accepts none.
  const bool before_common_era = read(text, '-');
  if (!(read_field(text, value.year) && read(text, '-') && read_field(text, value.month) &&
        read(text, '-') && read_field(text, value.day) && text.empty()))
    return std::nullopt;
  if (value.month < 1 || value.month > 12 || value.day < 1 ||
      value.day > days_in_month(value.year, value.month))
    return std::nullopt;
  if (before_common_era) value.year = -value.year;
  return value;
}

std::optional<time_of_day> time_of_string(std::string_view text) {
  time_of_day value{};
  if (!(read_field(text, value.hour) && read(text, ':') && read_field(text, value.minute)))
    return std::nullopt;
  if (!text.empty()) {
    // The digit is required because `parse_double` would also take a sign, "INF" or "NaN".
    if (!read(text, ':') || !starts_with_digit(text)) return std::nullopt;
    const std::optional<double> seconds = datatypes::parse_double(text);
    if (!seconds || *seconds >= 60 || text.find_first_of("eE") != std::string_view::npos)
      return std::nullopt;
    value.seconds = *seconds;
  }
  constexpr time_of_day end_of_day{24, 0, 0};
  // 24:00:00 is the last time accepted, and it is not turned into the next day. The minutes need a
  // test of their own, since 5:75 still comes before the end of the day.
  if (value.minute > 59 || value > end_of_day) return std::nullopt;
  // Only the digits that are written are kept, so that two times are equal when their texts are.
  // That may round up to a 60 which would not read back.
  value.seconds = datatypes::parse_double(datatypes::general_float_text(value.seconds)).value();
  if (value.seconds >= 60) return std::nullopt;
  return value;
}

std::optional<datetime> dateTime_of_string(std::string_view text) {
  const std::size_t time_mark = text.find('T');
  // The search starts at the "T" because the hyphens of the date would match too. Without a "T" it
  // starts at npos and finds nothing, so the next line covers that case as well.
  const std::size_t zone_start = text.find_first_of("Z+-", time_mark);
  if (zone_start == std::string_view::npos) return std::nullopt;
  const auto day = date_of_string(text.substr(0, time_mark));
  const auto time = time_of_string(text.substr(time_mark + 1, zone_start - time_mark - 1));
  const auto zone = zone_of_string(text.substr(zone_start));
  if (!day || !time || !zone) return std::nullopt;
  return datetime{*day, *time, *zone};
}

std::string string_of_date(const date& value) {
  return fmt::format("{}-{}-{}", value.year, value.month, value.day);
}

std::string string_of_time(const time_of_day& value) {
  return fmt::format("{}:{}:{}", value.hour, value.minute, seconds_text(value.seconds));
}

std::string string_of_dateTime(const datetime& value) {
  return string_of_date(value.date) + "T" + string_of_time(value.time) +
         string_of_timezone(value.zone);
}

}  // namespace korvu::date_time

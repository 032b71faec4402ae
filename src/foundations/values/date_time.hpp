// xs:dateTime, the one date type that is held as fields rather than as text.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvu {

struct date {
  std::int64_t year;
  int month;
  int day;

  auto operator<=>(const date&) const = default;
};

struct time_of_day {
  int hour;
  int minute;
  double seconds;

  auto operator<=>(const time_of_day&) const = default;
};

struct time_zone {
  time_of_day offset;
  int relation;  // -1 behind UTC, 0 for "Z", 1 ahead

  auto operator<=>(const time_zone&) const = default;
};

// Ordered field by field; zones are not normalised.
struct datetime {
  korvu::date date;
  time_of_day time;
  time_zone zone;

  auto operator<=>(const datetime&) const = default;
};

namespace date_time {

// Nothing for a text of another form or with a field out of range. Leading zeros and the seconds
// may be left out; the zone of a dateTime may not.
std::optional<date> date_of_string(std::string_view text);
std::optional<time_of_day> time_of_string(std::string_view text);
std::optional<datetime> dateTime_of_string(std::string_view text);

// No field is padded, and the seconds have twelve significant digits but no exponent, so that the
// text reads back to the same value: 2002-1-5T10:30:0.Z, 2002-1-5T10:30:0.00001Z
std::string string_of_date(const date& value);
std::string string_of_time(const time_of_day& value);
std::string string_of_dateTime(const datetime& value);

}  // namespace date_time
}  // namespace korvu

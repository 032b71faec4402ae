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

std::optional<datetime> dateTime_of_string(std::string_view text);
std::string string_of_dateTime(const datetime& value);

}  // namespace date_time
}  // namespace korvu

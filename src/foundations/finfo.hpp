// Source locations: a range of byte offsets in a named file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvu {

// A file name, interned. Texts held in memory have the empty name, which is id 0.
using file_id = std::uint32_t;
file_id intern_file_name(std::string_view name);

struct finfo {
  file_id file = 0;
  std::int64_t start = -1;
  std::int64_t end = -1;  // exclusive

  const std::string& file_name() const;
  // Reads the file again to find the line and the column.
  std::string to_string() const;
  std::string_view extract(std::string_view text) const;

  bool operator==(const finfo&) const = default;
};

// The location of whatever the system generates itself.
inline constexpr finfo bogus_finfo{};

struct line_and_column {
  std::int64_t line;    // from 1
  std::int64_t column;  // from 0
};
line_and_column loc_in_file(const std::string& file_name, std::int64_t offset);

}  // namespace korvu

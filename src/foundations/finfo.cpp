/*
 * Turns byte offsets into places a user can find. File names live in one shared pool, and a finfo
 * holds only the id. Line and column are not stored: to_string reads the file again through
 * loc_in_file, so it throws if the file can no longer be opened.
 */
#include "foundations/finfo.hpp"

#include <fmt/core.h>

#include <array>
#include <stdexcept>
#include <utility>

#include "foundations/files.hpp"
#include "foundations/names/pool.hpp"
#include "foundations/utf8.hpp"

namespace korvu {
namespace {

name_pool<std::string>& file_names() {
  // Never destroyed, so names stay usable while other statics are torn down.
  static auto& names = *new name_pool<std::string>{""};
  return names;
}

}  // namespace

file_id intern_file_name(std::string_view name) { return file_names().add_name(std::string(name)); }

const std::string& finfo::file_name() const { return file_names().get_name(file); }

std::string finfo::to_string() const {
  const std::string& name = file_name();
  if (name.empty()) return fmt::format("characters {}-{}", start, end);
  if (is_transient_file(name))
    return fmt::format("File \"{}\", characters {}-{}", name, start, end);
  const auto [line, column] = loc_in_file(name, start);
  return fmt::format("File \"{}\", line {}, characters {}-{}", name, line, column,
                     column + end - start);
}

std::string_view finfo::extract(std::string_view text) const {
  // substr alone would clip an end past the text. bogus_finfo, which starts at -1, is refused too.
  if (start < 0 || end < start || end > std::ssize(text)) {
    throw std::invalid_argument("location outside its text");
  }
  return text.substr(start, end - start);
}

line_and_column loc_in_file(const std::string& file_name, std::int64_t offset) {
  input_file file(file_name);
  std::array<char, 16384> buffer;
  line_and_column place{1, -1};
  std::int64_t remaining = offset + 1;
  // Offsets count the bytes of a byte-order mark, but it is no character of the first line.
  bool first = true;
  while (const std::size_t count = file.read(buffer)) {
    std::string_view text(buffer.data(), count);
    if (std::exchange(first, false) && text.starts_with(utf8::byte_order_mark)) {
      text.remove_prefix(utf8::byte_order_mark.size());
      remaining -= std::ssize(utf8::byte_order_mark);
      // The offset lies inside the mark itself.
      if (remaining <= 0) return {1, 0};
    }
    for (const char c : text) {
      if (c == '\n' || c == '\f') {
        place = {place.line + 1, -1};
      } else {
        ++place.column;
      }
      if (--remaining <= 0) return place;
    }
  }
  // The offset is at or past the end: in "ab", offset 2 gives column 2.
  return {place.line, place.column + 1};
}

}  // namespace korvu

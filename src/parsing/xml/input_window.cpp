/*
 * Reads a file or a text chunk by chunk into one buffer and ends the window at the last "<" read
 * so far. What lies beyond stays in the buffer until the next advance moves it to the front.
 * ISO-8859-1 input becomes UTF-8 in place, and offsets are then found by counting characters.
 */
#include "parsing/xml/input_window.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

#include "parsing/xml/characters.hpp"

namespace korvu {

using xml_characters::is_ascii;

input_window input_window::of_file(const std::string& file_name) {
  input_window window(default_chunk_size);
  window.file_ = std::make_unique<input_file>(file_name);
  window.file_name_ = file_name;
  return window;
}

input_window input_window::of_text(std::string_view text, std::size_t chunk_size) {
  input_window window(std::min(chunk_size, text.size()));
  window.text_ = text;
  return window;
}

const char* input_window::advance() {
  if (limit_) {
    // Asked before the move, because it may count over bytes that are about to be dropped.
    known_offset_ = offset_of(limit_);
    known_index_ = 0;
    size_ -= limit_ - buffer_.data();
    std::memmove(buffer_.data(), limit_, size_);
  }
  // The search skips byte 0, which in later calls is the "<" that ended the last window; finding
  // it again would leave the window empty. Further rounds search only the new bytes.
  for (std::size_t searched = 1; read_chunk(); searched = size_) {
    const std::string_view fresh(buffer_.data() + searched, size_ - searched);
    if (const std::size_t at = fresh.rfind('<'); at != fresh.npos) {
      limit_ = fresh.data() + at;
      return buffer_.data();
    }
    // The scanner will fail there, and an endless device should not fill the memory first.
    if (fresh.find('\0') != fresh.npos) break;
  }
  buffer_[size_] = '\0';
  limit_ = buffer_.data() + size_;
  return buffer_.data();
}

const char* input_window::switch_to_iso88591(const char* p) {
  const std::size_t start = p - buffer_.data();
  // Each byte beyond ASCII grows to two, so three of them before the limit push it three bytes on.
  const std::size_t limit =
      limit_ - buffer_.data() + std::count_if(p, limit_, std::not_fn(is_ascii));
  is_iso88591_ = true;
  transcode_from(start);
  buffer_[size_] = '\0';
  limit_ = buffer_.data() + limit;
  return buffer_.data() + start;
}

// The bytes C3 A9 give back E9: C3 shifted by 6 leaves C0 in the low byte, and A9 adds 29.
char input_window::written_byte(const char* p) const {
  return is_iso88591_ && !is_ascii(*p) ? static_cast<char>(p[0] << 6 | (p[1] & 0x3F)) : *p;
}

// False at the end of the input.
bool input_window::read_chunk() {
  make_room(chunk_size_);
  const std::size_t start = size_;
  if (file_) {
    size_ += file_->read({buffer_.data() + start, chunk_size_});
  } else {
    size_ += text_.copy(buffer_.data() + start, chunk_size_, text_read_);
    text_read_ += size_ - start;
  }
  if (is_iso88591_) transcode_from(start);
  return size_ != start;
}

// Works backwards, so that the text can grow where it is.
void input_window::transcode_from(std::size_t start) {
  const std::size_t growth =
      std::count_if(buffer_.data() + start, buffer_.data() + size_, std::not_fn(is_ascii));
  make_room(growth);
  const char* from = buffer_.data() + size_;
  size_ += growth;
  // The gap between the pointers is the number of bytes beyond ASCII still to come, so once they
  // meet, the rest is already in place. E9 is written as A9 with C3 before it.
  for (char* to = buffer_.data() + size_; to != from;) {
    const auto byte = static_cast<unsigned char>(*--from);
    *--to = static_cast<char>(byte < 0x80 ? byte : byte & 0xBF);
    if (byte >= 0x80) *--to = static_cast<char>(0xC0 | byte >> 6);
  }
}

void input_window::make_room(std::size_t count) {
  // The extra byte is for the closing NUL, and the lookahead after it for the skipping functions.
  const std::size_t needed = size_ + count + 1 + xml_characters::lookahead;
  if (needed > buffer_.size()) buffer_.resize(needed);
}

// Each character was one byte in the input.
std::int64_t input_window::count_offset_of(const char* p) {
  const auto characters = [](const char* start, const char* end) {
    return std::count_if(start, end, [](char byte) { return (byte & 0xC0) != 0x80; });
  };
  const char* known = buffer_.data() + known_index_;
  known_offset_ += p >= known ? characters(known, p) : -characters(p, known);
  known_index_ = p - buffer_.data();
  return known_offset_;
}

}  // namespace korvu

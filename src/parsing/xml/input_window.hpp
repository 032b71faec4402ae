// The part of a document that is in memory, in UTF-8.
//
// The window always ends just before a "<" or at the end of the input, and the byte at `limit()`
// is that "<" or a NUL. No tag, text, reference or character holds either byte, so these lie
// whole in the window and the scanner reads them without ever asking whether there is more. The
// window outgrows its chunk size only to reach the next "<".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundations/files.hpp"

namespace korvu {

class input_window {
 public:
  static constexpr std::size_t default_chunk_size = 64 * 1024;

  static input_window of_file(const std::string& file_name);
  static input_window of_text(std::string_view text, std::size_t chunk_size = default_chunk_size);

  const char* limit() const { return limit_; }
  bool is_end_of_input(const char* p) const { return p == limit_ && *p == '\0'; }

  // Drops what lies before the limit, reads on and returns the new start of the window.
  const char* advance();
  // Takes everything from `p` on to be ISO-8859-1. Returns where `p` now is.
  const char* switch_to_iso88591(const char* p);

  bool is_file() const { return file_ != nullptr; }
  const std::string& file_name() const { return file_name_; }
  // Of the whole input; 0 if it cannot be known beforehand.
  std::size_t expected_size() const { return file_ ? file_->expected_size() : text_.size(); }
  // The offset in the input as it was written. Cheap when asked in increasing order.
  std::int64_t offset_of(const char* p) {
    return is_iso88591_ ? count_offset_of(p) : known_offset_ + (p - buffer_.data());
  }
  // The first byte of the character at `p`, as it was written.
  char written_byte(const char* p) const;

 private:
  explicit input_window(std::size_t chunk_size) : chunk_size_(chunk_size) {}

  bool read_chunk();
  void transcode_from(std::size_t start);
  void make_room(std::size_t count);
  std::int64_t count_offset_of(const char* p);

  std::unique_ptr<input_file> file_;
  std::string file_name_;
  std::string_view text_;
  std::size_t text_read_ = 0;
  std::size_t chunk_size_;
  bool is_iso88591_ = false;

  std::string buffer_;
  std::size_t size_ = 0;  // of what was read into the buffer, which may go beyond the limit
  const char* limit_ = nullptr;
  // The offset of buffer_[known_index_]. The index stays 0 in a UTF-8 document.
  std::int64_t known_offset_ = 0;
  std::size_t known_index_ = 0;
};

}  // namespace korvu

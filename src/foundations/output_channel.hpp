// A buffered destination for text: a file, a standard stream or a string.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace korvu {

// Every failed write is an error::system.
class output_channel {
 public:
  // Keeps what is written, for take_text().
  output_channel();
  // Creates or truncates the file.
  explicit output_channel(const std::string& file_name);
  output_channel(const output_channel&) = delete;
  output_channel& operator=(const output_channel&) = delete;
  ~output_channel();

  static const std::shared_ptr<output_channel>& standard_output();
  static const std::shared_ptr<output_channel>& standard_error();

  void write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= flush_threshold) flush();
  }
  void flush();
  // Flushes, and closes a file. The standard streams stay open.
  void close();

  std::string take_text();

 private:
  static constexpr std::size_t flush_threshold = std::size_t{64} * 1024;
  static constexpr int no_descriptor = -1;

  output_channel(int descriptor, std::string name);

  int descriptor_ = no_descriptor;
  bool owns_descriptor_ = false;
  std::string name_;  // for error messages
  std::string buffer_;
};

}  // namespace korvu

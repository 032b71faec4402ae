// A buffered destination for text: a file, a standard stream or a string.
//
// Several formatters may share one channel. Only one of them at a time holds text that it has not
// written yet, its owner: a formatter claims the channel before it takes text, and the previous
// owner then writes out all it holds. So the channel receives the text in the order in which it
// was printed, whoever printed it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace korvu {

class formatter;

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

  // Writes into a new file beside `file_name`, which takes the target's place on commit(), so
  // that the target can still be read until then. A channel that is dropped uncommitted leaves
  // the target as it was. A target that exists and is no regular file, such as a device, is
  // written directly.
  static std::shared_ptr<output_channel> replacing(const std::string& file_name);
  // The file that a name stands for once its links are followed: where a replacement goes.
  static std::string file_behind(const std::string& file_name);

  // `writer` is the formatter that writes, or null for text written directly.
  void write(std::string_view text, formatter* writer = nullptr) {
    if (writer != owner_) [[unlikely]]
      hand_over(writer);
    if (text.empty()) return;
    at_line_start_ = text.back() == '\n';
    last_writer_ = writer;
    buffer_.append(text);
    if (buffer_.size() >= flush_threshold) flush();
  }
  void flush();
  // Flushes, and closes a file. The standard streams stay open.
  void close();
  // Closes, and puts a replacing file in its target's place, unless a write has failed.
  void commit();
  // Closes, and removes a replacing file, so that its target stays as it was.
  void discard();

  std::string take_text();

  // The previous owner writes out what it holds.
  void hand_over(formatter* next_owner);
  const formatter* owner() const { return owner_; }
  // Without a word to a writer that is going away.
  void release(const formatter* writer) {
    if (owner_ == writer) owner_ = nullptr;
  }
  // Whether someone other than `writer` has written last, and ended a line.
  bool was_interrupted(const formatter* writer) const {
    return last_writer_ != writer && at_line_start_;
  }
  // Whether someone other than `writer` has written last, and left a line unended.
  bool was_left_mid_line(const formatter* writer) const {
    return last_writer_ != writer && !at_line_start_;
  }

 private:
  static constexpr std::size_t flush_threshold = std::size_t{64} * 1024;
  static constexpr int no_descriptor = -1;

  output_channel(int descriptor, std::string name);

  int descriptor_ = no_descriptor;
  bool owns_descriptor_ = false;
  bool has_failed_ = false;
  std::string name_;         // for error messages
  std::string replacement_;  // the file written in the place of target_, if any
  std::string target_;       // name_ with its links followed
  mode_t replacement_mode_ = 0;
  std::string buffer_;

  formatter* owner_ = nullptr;
  const formatter* last_writer_ = nullptr;
  bool at_line_start_ = true;
};

}  // namespace korvu

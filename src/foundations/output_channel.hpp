// A buffered destination for text: a file, a standard stream or a string.
//
// Several formatters may share one channel. Only one of them at a time holds text that it has not
// written yet, its owner: a formatter claims the channel before it takes text, and the previous
// owner then writes out all it holds. So the channel receives the text in the order in which it
// was printed, whoever printed it.
#pragma once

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

  // Holds what is written in a file of its own, which has no name, and copies it into
  // `file_name` on commit(), so that the run can still read the target until then, and the target
  // keeps its links, owner and mode. A channel that is dropped uncommitted leaves the target as it
  // was. A target that is the file of standard output or standard error is that stream's channel,
  // and one that exists and is no regular file, such as a device, is written directly.
  static std::shared_ptr<output_channel> deferred(const std::string& file_name);
  // What two names of one file share: its device and inode, or for a file that does not exist
  // yet, its name with links followed.
  static std::string identity_of(const std::string& file_name);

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
  // Flushes, and closes a file. The standard streams stay open, and so does a deferred file
  // until commit() or discard().
  void close();
  // Closes, and copies a deferred file into its target, unless a write has failed.
  void commit();
  // Drops what a deferred file holds, so that its target stays as it was. Other channels stay
  // as they are.
  void discard();
  // Whether any text has come since the channel was made.
  bool has_received_text() const { return written_ > 0 || !buffer_.empty(); }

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
  void copy_into_target();

  int descriptor_ = no_descriptor;
  bool owns_descriptor_ = false;
  bool has_failed_ = false;
  bool defers_ = false;      // descriptor_ is an unnamed file, to be copied into the target
  std::size_t written_ = 0;  // what has reached descriptor_
  std::string name_;         // for error messages
  std::string target_;  // a deferred file's target, to be created if target_descriptor_ is none
  int target_descriptor_ = no_descriptor;
  std::string buffer_;

  formatter* owner_ = nullptr;
  const formatter* last_writer_ = nullptr;
  bool at_line_start_ = true;
};

}  // namespace korvu

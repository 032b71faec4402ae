// A buffered destination for text: a file, a standard stream or a string.
//
// Several formatters may share one channel. Only one of them at a time holds text that it has not
// written yet, its owner: a formatter claims the channel before it takes text, and the previous
// owner then writes out all it holds. So the channel receives the text in the order in which it
// was printed, whoever printed it.
#pragma once

#include <sys/stat.h>

#include <csignal>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace korvu {

class formatter;

// Holds back, while it lives, the signals that would end the process, so that work that must not be
// cut short is finished first; they come when the last holder goes.
class signals_held {
 public:
  signals_held();
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
  ~signals_held();

 private:
  sigset_t before_;
};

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

  // Holds what is written in a file of its own, which has no name, and puts it in `file_name` on
  // commit(), so that the run can still read the target until then. A channel that is dropped
  // uncommitted leaves the target as it was. A target that is the file of standard output or
  // standard error is that stream's channel, and one that exists and is no regular file, such as a
  // device or a pipe, is written directly, and opened when the first text reaches it.
  //
  // The text replaces the target whole where that keeps what the target was: where it is a regular
  // file with one link, or none yet, in a folder that the run can write, and the new file can take
  // its owner, group and mode. Otherwise the text is copied over the target, which keeps its links,
  // owner and mode.
  static std::shared_ptr<output_channel> deferred(const std::string& file_name);
  // What two names of one file share: its device and inode, or for a file that does not exist
  // yet, the name that creating it would give it.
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
  // Closes, and puts a deferred file's text in its target, unless a write has failed.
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
  void open_on_first_text();
  void put_into_target();
  bool replace_target(const struct stat* target);
  void copy_into_target();

  int descriptor_ = no_descriptor;
  bool owns_descriptor_ = false;
  bool has_failed_ = false;
  bool defers_ = false;       // descriptor_ is an unnamed file, whose text goes to target_
  bool may_replace_ = false;  // the held file is in the target's folder, which the run can write
  std::size_t written_ = 0;   // what has reached descriptor_
  std::string name_;          // for error messages, and the file that a direct channel opens
  std::string target_;        // where a deferred file's text goes, with links followed
  std::string buffer_;

  formatter* owner_ = nullptr;
  const formatter* last_writer_ = nullptr;
  bool at_line_start_ = true;
};

}  // namespace korvu

#include "foundations/output_channel.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "foundations/error.hpp"

namespace korvu {
namespace {

// On failure, errno has the reason.
bool write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t count = ::write(descriptor, text.data(), text.size());
    if (count >= 0) {
      text.remove_prefix(count);
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

output_channel::output_channel() = default;

output_channel::output_channel(const std::string& file_name)
    : owns_descriptor_(true), name_(file_name) {
  descriptor_ = ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor_ < 0) throw error::system::from_errno(name_);
}

output_channel::output_channel(int descriptor, std::string name)
    : descriptor_(descriptor), name_(std::move(name)) {}

// Whoever needs to know that the text arrived calls close() first.
output_channel::~output_channel() {
  if (descriptor_ == no_descriptor) return;
  write_all(descriptor_, buffer_);
  if (owns_descriptor_) ::close(descriptor_);
}

const std::shared_ptr<output_channel>& output_channel::standard_output() {
  static const std::shared_ptr<output_channel> channel(
      new output_channel(STDOUT_FILENO, "standard output"));
  return channel;
}

const std::shared_ptr<output_channel>& output_channel::standard_error() {
  static const std::shared_ptr<output_channel> channel(
      new output_channel(STDERR_FILENO, "standard error"));
  return channel;
}

void output_channel::flush() {
  const bool keeps_text = descriptor_ == no_descriptor && !owns_descriptor_;
  if (keeps_text) return;
  const bool written = write_all(descriptor_, buffer_);
  // Text that could not be written is dropped, so that the failure is reported once.
  buffer_.clear();
  if (!written) throw error::system::from_errno(name_);
}

void output_channel::close() {
  flush();
  if (!owns_descriptor_ || descriptor_ == no_descriptor) return;
  if (::close(std::exchange(descriptor_, no_descriptor)) != 0) {
    throw error::system::from_errno(name_);
  }
}

std::string output_channel::take_text() { return std::exchange(buffer_, {}); }

}  // namespace korvu

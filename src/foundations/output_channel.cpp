#include "foundations/output_channel.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "foundations/error.hpp"
#include "foundations/formatter.hpp"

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

// What a new file gets from ::open with mode 0666.
mode_t mode_of_new_files() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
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

// A replacement goes beside the file that a link points to, and leaves the link in place.
std::string output_channel::file_behind(const std::string& file_name) {
  std::error_code failure;
  const std::filesystem::path path =
      std::filesystem::weakly_canonical(std::filesystem::absolute(file_name, failure), failure);
  return failure ? file_name : path.string();
}

std::shared_ptr<output_channel> output_channel::replacing(const std::string& file_name) {
  const std::string target = file_behind(file_name);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return std::make_shared<output_channel>(file_name);

  const std::filesystem::path path(target);
  std::string temporary =
      (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) throw error::system::from_errno(file_name);
  std::shared_ptr<output_channel> channel(new output_channel(descriptor, file_name));
  channel->owns_descriptor_ = true;
  channel->replacement_ = std::move(temporary);
  channel->target_ = target;
  channel->replacement_mode_ = exists ? existing.st_mode & 07777 : mode_of_new_files();
  return channel;
}

// Whoever needs to know that the text arrived calls close() or commit() first.
output_channel::~output_channel() {
  if (!replacement_.empty()) {
    discard();
    return;
  }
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
  if (written) return;
  has_failed_ = true;
  throw error::system::from_errno(name_);
}

void output_channel::close() {
  flush();
  if (!owns_descriptor_ || descriptor_ == no_descriptor) return;
  if (::close(std::exchange(descriptor_, no_descriptor)) != 0) {
    has_failed_ = true;
    throw error::system::from_errno(name_);
  }
}

void output_channel::commit() {
  close();
  if (replacement_.empty() || has_failed_) return;
  if (::chmod(replacement_.c_str(), replacement_mode_) != 0 ||
      ::rename(replacement_.c_str(), target_.c_str()) != 0) {
    has_failed_ = true;
    throw error::system::from_errno(name_);
  }
  replacement_.clear();
}

void output_channel::discard() {
  buffer_.clear();
  if (owns_descriptor_ && descriptor_ != no_descriptor) ::close(descriptor_);
  descriptor_ = no_descriptor;
  if (!replacement_.empty()) ::unlink(std::exchange(replacement_, {}).c_str());
}

std::string output_channel::take_text() { return std::exchange(buffer_, {}); }

void output_channel::hand_over(formatter* next_owner) {
  if (owner_) owner_->settle();
  owner_ = next_owner;
}

}  // namespace korvu

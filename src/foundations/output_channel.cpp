#include "foundations/output_channel.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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

// Whether a descriptor is open on the file that `status` describes.
bool is_open_on(int descriptor, const struct stat& status) {
  struct stat open {};
  return ::fstat(descriptor, &open) == 0 && open.st_dev == status.st_dev &&
         open.st_ino == status.st_ino;
}

std::filesystem::path folder_of(const std::string& file_name) {
  std::filesystem::path folder = std::filesystem::path(file_name).parent_path();
  return folder.empty() ? "." : folder;
}

// A file with no name, so that nothing of it stays behind however the process ends: in the
// target's folder, where its text will go, or else in the temporary folder. Where the system
// makes no such files, one is named and its name removed at once. On failure, errno has the
// reason.
int open_unnamed_file(const std::string& target) {
  std::error_code failure;
  const std::filesystem::path folders[] = {folder_of(target),
                                           std::filesystem::temp_directory_path(failure)};
  for (const std::filesystem::path& folder : folders) {
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0) return descriptor;
  }
  for (const std::filesystem::path& folder : folders) {
    std::string name = (folder / ".korvu-XXXXXX").string();
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) continue;
    if (::unlink(name.c_str()) == 0) return descriptor;
    ::close(descriptor);
  }
  return -1;
}

// Takes beforehand, where the file system can, the blocks that `size` bytes need, so that a disk
// that is too full refuses the text before the file is touched.
bool reserve(int descriptor, off_t size) {
  if (size == 0 || ::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return true;
  return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
}

// Writes the first `size` bytes of one file over the start of the other.
bool copy_over(int from, int to, off_t size) {
  constexpr std::size_t block_size = std::size_t{64} * 1024;
  const auto block = std::make_unique<char[]>(block_size);
  for (off_t at = 0; at < size;) {
    const ssize_t count = ::pread(from, block.get(), std::min<off_t>(size - at, block_size), at);
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) errno = EIO;
    if (count <= 0 || !write_all(to, {block.get(), static_cast<std::size_t>(count)})) {
      return false;
    }
    at += count;
  }
  return true;
}

// Holds back the signals that end a run while it lives, so that they never leave a file half
// written.
class signals_held {
 public:
  signals_held() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, number);
    ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
  ~signals_held() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

}  // namespace

output_channel::output_channel() = default;

output_channel::output_channel(const std::string& file_name)
    : owns_descriptor_(true), name_(file_name) {
  descriptor_ = ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor_ < 0) throw error::system::from_errno(name_);
}

output_channel::output_channel(int descriptor, std::string name)
    : descriptor_(descriptor), name_(std::move(name)) {}

std::string output_channel::identity_of(const std::string& file_name) {
  struct stat existing {};
  if (::stat(file_name.c_str(), &existing) == 0) {
    return std::to_string(existing.st_dev) + ":" + std::to_string(existing.st_ino);
  }
  std::error_code failure;
  const std::filesystem::path whole = std::filesystem::absolute(file_name, failure);
  if (failure) return file_name;
  const std::filesystem::path followed = std::filesystem::weakly_canonical(whole, failure);
  return failure ? whole.string() : followed.string();
}

// An existing target is opened now, so that a target that cannot be written is reported before
// the run; a new one is created when the text is copied into it, with the mode that ::open gives.
std::shared_ptr<output_channel> output_channel::deferred(const std::string& file_name) {
  struct stat existing {};
  int target = no_descriptor;
  if (::stat(file_name.c_str(), &existing) == 0) {
    for (const std::shared_ptr<output_channel>& stream : {standard_output(), standard_error()}) {
      if (is_open_on(stream->descriptor_, existing)) return stream;
    }
    if (!S_ISREG(existing.st_mode)) return std::make_shared<output_channel>(file_name);
    target = ::open(file_name.c_str(), O_WRONLY | O_CLOEXEC);
    if (target < 0) throw error::system::from_errno(file_name);
  } else if (errno != ENOENT || file_name.empty() ||
             ::faccessat(AT_FDCWD, folder_of(file_name).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    // Where ::open would refuse to create the file, it is refused now.
    throw error::system::from_errno(file_name);
  }
  const int held = open_unnamed_file(file_name);
  if (held < 0) {
    const error::system failure = error::system::from_errno(file_name);
    if (target >= 0) ::close(target);
    throw failure;
  }
  std::shared_ptr<output_channel> channel(new output_channel(held, file_name));
  channel->owns_descriptor_ = channel->defers_ = true;
  channel->target_descriptor_ = target;
  std::error_code failure;
  channel->target_ = std::filesystem::absolute(file_name, failure).string();
  return channel;
}

// Whoever needs to know that the text arrived calls close() or commit() first.
output_channel::~output_channel() {
  discard();
  if (defers_ || descriptor_ == no_descriptor) return;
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
  if (written) written_ += buffer_.size();
  // Text that could not be written is dropped, so that the failure is reported once.
  buffer_.clear();
  if (written) return;
  has_failed_ = true;
  throw error::system::from_errno(name_);
}

void output_channel::close() {
  flush();
  if (!owns_descriptor_ || defers_ || descriptor_ == no_descriptor) return;
  if (::close(std::exchange(descriptor_, no_descriptor)) != 0) {
    has_failed_ = true;
    throw error::system::from_errno(name_);
  }
}

// A file that was not written whole is not copied.
void output_channel::commit() {
  if (!defers_) return close();
  try {
    flush();
    if (!has_failed_) {
      const signals_held held;
      copy_into_target();
    }
  } catch (...) {
    discard();
    throw;
  }
  discard();
}

// The target is written over from its start and then cut to its new length. A target that this
// creates and cannot fill is removed again.
void output_channel::copy_into_target() {
  bool created = false;
  if (target_descriptor_ == no_descriptor) {
    target_descriptor_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = target_descriptor_ >= 0;
    // A link to a file that does not exist yet.
    if (!created && errno == EEXIST) {
      target_descriptor_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    }
    if (target_descriptor_ < 0) throw error::system::from_errno(name_);
  }
  const auto size = static_cast<off_t>(written_);
  if (reserve(target_descriptor_, size) && copy_over(descriptor_, target_descriptor_, size) &&
      ::ftruncate(target_descriptor_, size) == 0 &&
      ::close(std::exchange(target_descriptor_, no_descriptor)) == 0) {
    return;
  }
  const error::system failure = error::system::from_errno(name_);
  if (created) ::unlink(target_.c_str());
  throw failure;
}

void output_channel::discard() {
  if (!defers_) return;
  buffer_.clear();
  for (int* descriptor : {&descriptor_, &target_descriptor_}) {
    if (*descriptor != no_descriptor) ::close(std::exchange(*descriptor, no_descriptor));
  }
}

std::string output_channel::take_text() { return std::exchange(buffer_, {}); }

void output_channel::hand_over(formatter* next_owner) {
  if (owner_) owner_->settle();
  owner_ = next_owner;
}

}  // namespace korvu

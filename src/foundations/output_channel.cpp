#include "foundations/output_channel.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "foundations/error.hpp"
#include "foundations/formatter.hpp"
#include "foundations/platform.hpp"

namespace korvu {
namespace {

// On failure, errno has the reason. A write that takes nothing is a failure, or it would be tried
// for ever.
bool write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t count = ::write(descriptor, text.data(), text.size());
    if (count > 0) {
      text.remove_prefix(count);
    } else if (count == 0) {
      errno = EIO;
      return false;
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

bool can_write(const std::string& file_name) {
  return ::faccessat(AT_FDCWD, file_name.c_str(), W_OK, AT_EACCESS) == 0;
}

bool can_create_in(const std::filesystem::path& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The absolute name of the file that `file_name` leads to, with every link followed, the last one
// too when what it names does not exist yet: creating the file creates that name. A loop of links
// gives up where the system would.
std::string followed_name(const std::string& file_name) {
  constexpr int most_links = 40;
  std::error_code failure;
  std::filesystem::path name = std::filesystem::absolute(file_name, failure);
  if (failure) return file_name;
  for (int links = 0; links < most_links; ++links) {
    // Follows the links of the part that exists, and no further.
    std::filesystem::path followed = std::filesystem::weakly_canonical(name, failure);
    if (failure) return name.lexically_normal().string();
    const std::filesystem::path link = std::filesystem::read_symlink(followed, failure);
    if (failure) return followed.string();
    name = link.is_absolute() ? link : followed.parent_path() / link;
  }
  return name.lexically_normal().string();
}

// Makes a name that nothing has yet in the target's folder, and gives it to a file with `make`,
// which tells whether it succeeded and leaves errno at EEXIST when the name was taken meanwhile.
// Gives the name, or an empty one with errno set.
template <typename Make>
std::string with_unused_name(const std::string& target, Make make) {
  constexpr int attempts = 64;
  constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::minstd_rand choose(std::random_device{}());
  std::uniform_int_distribution<std::size_t> letter(0, letters.size() - 1);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::string name = (folder_of(target) / ".korvu-").string();
    for (int n = 0; n < 8; ++n) name += letters[letter(choose)];
    if (make(name)) return name;
    if (errno != EEXIST) return {};
  }
  return {};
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

// Gives a new file the owner, group and mode of the one that it replaces. False where the run may
// not give them.
bool take_owner_and_mode(int descriptor, const struct stat& replaced) {
  struct stat made {};
  if (::fstat(descriptor, &made) != 0) return false;
  const bool same_owner = made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid;
  // A change of owner clears the bits that run a file as its owner, so the mode comes after.
  return (same_owner || ::fchown(descriptor, replaced.st_uid, replaced.st_gid) == 0) &&
         ::fchmod(descriptor, replaced.st_mode & 07777) == 0;
}

// A file that is removed unless it is kept.
class named_file {
 public:
  explicit named_file(std::string name) : name_(std::move(name)) {}
  named_file(const named_file&) = delete;
  named_file& operator=(const named_file&) = delete;
  ~named_file() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  const std::string& name() const { return name_; }
  void keep() { name_.clear(); }
  int descriptor_ = -1;  // where the file was made for a copy of the text

 private:
  std::string name_;
};

}  // namespace

signals_held::signals_held() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, number);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

signals_held::~signals_held() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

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
  return followed_name(file_name);
}

// A target that cannot be written is reported now, before the run; one that does not exist yet is
// created when the text is put in it, with the mode that ::open gives.
std::shared_ptr<output_channel> output_channel::deferred(const std::string& file_name) {
  struct stat existing {};
  const bool exists = ::stat(file_name.c_str(), &existing) == 0;
  if (exists) {
    for (const std::shared_ptr<output_channel>& stream : {standard_output(), standard_error()}) {
      if (is_open_on(stream->descriptor_, existing)) return stream;
    }
    if (!can_write(file_name)) throw error::system::from_errno(file_name);
    if (!S_ISREG(existing.st_mode)) {
      // Opening a pipe waits for its reader, which a run that writes nothing to it never needs.
      std::shared_ptr<output_channel> direct(new output_channel(no_descriptor, file_name));
      direct->owns_descriptor_ = true;
      return direct;
    }
  } else if (errno != ENOENT || file_name.empty()) {
    throw error::system::from_errno(file_name);
  }
  const std::string target = followed_name(file_name);
  const std::filesystem::path folder = folder_of(target);
  const bool may_replace = can_create_in(folder);
  // Where ::open would refuse to create the file, it is refused now.
  if (!exists && !may_replace) throw error::system::from_errno(file_name);
  // In the target's folder, the held file can become the target; elsewhere it is copied.
  int held = may_replace ? platform::open_unnamed_file(folder) : -1;
  std::error_code failure;
  if (held < 0) held = platform::open_unnamed_file(std::filesystem::temp_directory_path(failure));
  if (held < 0) throw error::system::from_errno(file_name);
  std::shared_ptr<output_channel> channel(new output_channel(held, file_name));
  channel->owns_descriptor_ = channel->defers_ = true;
  channel->may_replace_ = may_replace;
  channel->target_ = target;
  return channel;
}

// Whoever needs to know that the text arrived calls close() or commit() first.
output_channel::~output_channel() {
  discard();
  if (defers_) return;
  if (descriptor_ == no_descriptor && owns_descriptor_ && !buffer_.empty() && !has_failed_) {
    descriptor_ = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC);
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

void output_channel::open_on_first_text() {
  descriptor_ = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor_ >= 0) return;
  has_failed_ = true;
  buffer_.clear();
  throw error::system::from_errno(name_);
}

void output_channel::flush() {
  if (descriptor_ == no_descriptor) {
    // A channel that keeps its text.
    if (!owns_descriptor_) return;
    // A file that no text has reached yet is opened now; one that is done with drops the text.
    if (defers_ || has_failed_) buffer_.clear();
    if (buffer_.empty()) return;
    open_on_first_text();
  }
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

// A file that was not written whole is not put in the target.
void output_channel::commit() {
  if (!defers_) return close();
  try {
    flush();
    if (!has_failed_) {
      const signals_held held;
      put_into_target();
    }
  } catch (...) {
    discard();
    throw;
  }
  discard();
}

void output_channel::put_into_target() {
  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) throw error::system::from_errno(name_);
  const bool whole = !exists || (S_ISREG(existing.st_mode) && existing.st_nlink == 1);
  if (may_replace_ && whole && replace_target(exists ? &existing : nullptr)) return;
  copy_into_target();
}

// Names the text in the target's folder and renames it over the target, so that the target is at
// every moment either the old file or the new one. The held file itself gets the name where the
// system can name it, and a copy of it elsewhere. False, with nothing changed, where the new file
// cannot take the owner of the one that it replaces.
bool output_channel::replace_target(const struct stat* target) {
  std::unique_ptr<named_file> made;
  const std::string named = with_unused_name(target_, [&](const std::string& name) {
    return platform::name_unnamed_file(descriptor_, name);
  });
  if (!named.empty()) {
    made = std::make_unique<named_file>(named);
  } else {
    int copy = -1;
    const std::string copied = with_unused_name(target_, [&](const std::string& name) {
      copy = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      return copy >= 0;
    });
    if (copied.empty()) throw error::system::from_errno(name_);
    made = std::make_unique<named_file>(copied);
    made->descriptor_ = copy;
    if (!copy_over(descriptor_, copy, static_cast<off_t>(written_))) {
      throw error::system::from_errno(name_);
    }
  }
  const int new_file = made->descriptor_ >= 0 ? made->descriptor_ : descriptor_;
  if (target && !take_owner_and_mode(new_file, *target)) return false;
  if (made->descriptor_ >= 0 && ::close(std::exchange(made->descriptor_, -1)) != 0) {
    throw error::system::from_errno(name_);
  }
  // The rename would free the old file's blocks, which takes a while for a large one, and a process
  // killed meanwhile would leave the new file under its temporary name. Held open, the old file is
  // freed when it is closed, after the rename.
  const int old_file = target ? ::open(target_.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (::rename(made->name().c_str(), target_.c_str()) != 0) {
    const error::system failure = error::system::from_errno(name_);
    if (old_file >= 0) ::close(old_file);
    throw failure;
  }
  made->keep();
  if (old_file >= 0) ::close(old_file);
  return true;
}

// The target is written over from its start and then cut to its new length. A target that this
// creates and cannot fill is removed again.
void output_channel::copy_into_target() {
  int target = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  const bool created = target >= 0;
  if (!created && errno == EEXIST) target = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (target < 0) throw error::system::from_errno(name_);
  const auto size = static_cast<off_t>(written_);
  if (platform::reserve_blocks(target, size) && copy_over(descriptor_, target, size) &&
      ::ftruncate(target, size) == 0 && ::close(std::exchange(target, no_descriptor)) == 0) {
    return;
  }
  const error::system failure = error::system::from_errno(name_);
  if (target != no_descriptor) ::close(target);
  if (created) ::unlink(target_.c_str());
  throw failure;
}

void output_channel::discard() {
  if (!defers_) return;
  buffer_.clear();
  if (descriptor_ != no_descriptor) ::close(std::exchange(descriptor_, no_descriptor));
}

std::string output_channel::take_text() { return std::exchange(buffer_, {}); }

void output_channel::hand_over(formatter* next_owner) {
  if (owner_) owner_->settle();
  owner_ = next_owner;
}

}  // namespace korvu

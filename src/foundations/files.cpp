/*
 * Reads files through bare descriptors and turns errno into exceptions. The constructor of
 * input_file opens and checks the name, and read hands out pieces. read_file loops over read until
 * it gives 0, and load_file builds on that.
 */
#include "foundations/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "foundations/error.hpp"

namespace korvu {
namespace {

int open_for_reading(const std::string& name) {
  // The system would stop at the null byte and open another file than the one named.
  if (name.find('\0') != std::string::npos) {
    errno = ENOENT;
    return -1;
  }
  return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

input_file::input_file(std::string name)
    : name_(std::move(name)), descriptor_(open_for_reading(name_)) {
  // name_ is declared before descriptor_, so it is already set when the file is opened.
  if (descriptor_ < 0) throw error::system::from_errno(name_);
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) return;
  // Opening a directory for reading succeeds, so it is caught here. The destructor does not run
  // when a constructor throws, hence the close; errno is set after it because close may change it.
  if (S_ISDIR(status.st_mode)) {
    ::close(descriptor_);
    errno = EISDIR;
    throw error::system::from_errno(name_);
  }
  if (S_ISREG(status.st_mode)) expected_size_ = status.st_size;
}

input_file::~input_file() { ::close(descriptor_); }

std::size_t input_file::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
    if (count >= 0) return count;
    if (errno != EINTR) throw error::system::from_errno(name_);
  }
}

std::string read_file(const std::string& name) {
  input_file file(name);
  // The spare byte lets the read that finds the end happen without growing the text.
  std::string text(file.expected_size() + 1, '\0');
  std::size_t size = 0;
  // For a pipe the buffer has 1 byte, then 4096, 8192 and so on. It must never be full at a read,
  // since an empty span gives 0, which looks like the end.
  while (const std::size_t count = file.read(std::span(text).subspan(size))) {
    size += count;
    if (size == text.size()) text.resize(std::max<std::size_t>(2 * size, 4096));
  }
  text.resize(size);
  return text;
}

std::string load_file(const std::string& name) {
  std::string text = read_file(name);
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

bool is_transient_file(const std::string& name) {
  // Asks by name, because opening a pipe could block.
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0 &&
         (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode));
}

}  // namespace korvu

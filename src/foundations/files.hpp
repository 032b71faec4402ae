// Reading files. Every failure, a directory included, is an error::system that names the file.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace korvu {

// A file read piece by piece, without a buffer of its own.
class input_file {
 public:
  explicit input_file(std::string name);
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  ~input_file();

  // Fills the front of `buffer` and gives the number of bytes read, which is 0 at the end.
  std::size_t read(std::span<char> buffer);
  // 0 when the size cannot be known beforehand, as for a pipe.
  std::size_t expected_size() const { return expected_size_; }

 private:
  std::string name_;
  int descriptor_;
  std::size_t expected_size_ = 0;
};

// The bytes of the file.
std::string read_file(const std::string& name);
// As read_file, but an unfinished last line gets its line feed.
std::string load_file(const std::string& name);

// Whether the name is a pipe or a device, whose content cannot be read a second time.
bool is_transient_file(const std::string& name);

}  // namespace korvu

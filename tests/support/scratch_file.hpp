#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace korvu::test {

// A file that lasts as long as this object. Its name is the process's own.
class scratch_file {
 public:
  scratch_file(const std::string& suffix, std::string_view content)
      : name_(testing::TempDir() + "korvu-" + std::to_string(getpid()) + "-" + suffix) {
    std::ofstream(name_, std::ios::binary) << content;
  }
  scratch_file(const scratch_file&) = delete;
  ~scratch_file() { std::remove(name_.c_str()); }

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace korvu::test

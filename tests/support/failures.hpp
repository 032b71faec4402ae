#pragma once

#include <string>

#include "foundations/error.hpp"

namespace korvu::test {

// The first line that the failure of `work` would print, or "no error".
template <typename Work>
std::string failure_of(Work work) {
  try {
    work();
  } catch (const error::query& failure) {
    return failure.what();
  } catch (const error::system& failure) {
    return std::string("System_Error: ") + failure.what();
  }
  return "no error";
}

}  // namespace korvu::test

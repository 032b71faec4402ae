/*
 * Runs an action and hands back a copy of the library error it threw, for a test to inspect.
 */
#pragma once

#include <functional>
#include <korvu/korvu.hpp>

#include "support/scratch_file.hpp"

namespace korvu::api {

using test::scratch_file;

inline Error error_of(const std::function<void()>& attempt) {
  try {
    attempt();
  } catch (const Error& failure) {
    return failure;
  }
  // Reached when nothing was thrown, so a test expecting another kind or message then fails.
  return {ErrorKind::Unknown_Error, "no error"};
}

}  // namespace korvu::api

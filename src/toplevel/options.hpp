// The options of the command line.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/formatter.hpp"

namespace korvu::xmlquery {

enum exit_status { success = 0, failure = 1, misuse = 2 };

struct invocation {
  std::vector<std::string> query_files;
  // Every file that an option has created, which the run must close.
  std::vector<std::shared_ptr<formatter>> output_files;
  // Set when the options have settled the run, as -help does.
  std::optional<exit_status> early_exit;
};

// Reads the words from left to right. Each option takes effect at once, so `run` and the settings
// show the earlier ones even when a later one throws.
void process_args(std::string_view program, std::span<char* const> words, invocation& run);

}  // namespace korvu::xmlquery

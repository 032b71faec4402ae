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

// A file that options write. Its text is held elsewhere and copied into it when the run ends, so
// that the run can still read the file, and a refused command line leaves it as it was.
struct output_file {
  std::string identity;  // the same for two names of one file, which so share one channel
  std::shared_ptr<output_channel> channel;
};

struct invocation {
  std::vector<std::string> query_files;
  // Each file once, in the order of the options that named it first. Once the options are read,
  // only those that an output still writes to.
  std::vector<output_file> output_files;
  // One for each option that named a file, each on its file's channel, to be flushed at the end.
  std::vector<std::shared_ptr<formatter>> output_formatters;
  // Set when the options have settled the run, as -help does.
  std::optional<exit_status> early_exit;
};

// Reads the words from left to right. Each option takes effect at once, so `run` and the settings
// show the earlier ones even when a later one throws.
void process_args(std::string_view program, std::span<char* const> words, invocation& run);

}  // namespace korvu::xmlquery

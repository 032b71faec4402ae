// The settings that only the pipeline reads. All others are in foundations/conf.hpp.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "evaluation/xaeval.hpp"
#include "foundations/formatter.hpp"

namespace korvu::toputils {

struct pipeline_settings {
  // Declarations that come between the prelude and every query file.
  std::optional<std::string> context_file;
  // Receives each statement in a form that can be run again. Null unless that is asked for.
  std::shared_ptr<formatter> pretty_formatter;
  // The fast paths that the tool runs queries with. Only the tests' build of it turns them off.
  link_options links;
};

inline pipeline_settings& settings() {
  static pipeline_settings current;
  return current;
}

}  // namespace korvu::toputils

// From source text to the core language, with the prelude in front.
#pragma once

#include <string>
#include <string_view>

#include "normalization/mapping/mapping.hpp"

namespace korvu::toputils {

query_module load_pervasive();

// The query as it was written, and as normalised behind the prelude and the settings' context file.
struct loaded_query {
  query_module query;
  normalized_query normalized;
};

loaded_query load_query_file(const std::string& file_name);

// The prelude, alone or followed by the given declarations. The settings' context file is not read.
context_prolog load_context_default();
context_prolog load_context_file(const std::string& file_name);
context_prolog load_context_string(std::string_view text);

}  // namespace korvu::toputils

// The road of a query file: loading, the prolog, and then each statement through the stages that
// the settings switch on.
#pragma once

#include <string>

namespace korvu::toputils {

// The first error ends the file. What earlier statements have printed stays.
void eval_query_file(const std::string& file_name);

}  // namespace korvu::toputils

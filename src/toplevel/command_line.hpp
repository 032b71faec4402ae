// One run of the command-line tool: the options, each query file, and how the run ends.
//
// An error in a file is printed and the next file follows. A query's own call of error() ends the
// run. Either way the outputs then take the places of their files, and the exit status tells of
// every failure. A command line that is refused, or settled by -help or -version, touches no file.
#pragma once

#include <span>

#include "toplevel/options.hpp"

namespace korvu::xmlquery {

// The first word is the program's name. All output has been written when this returns.
exit_status exec(std::span<char* const> words) noexcept;

}  // namespace korvu::xmlquery

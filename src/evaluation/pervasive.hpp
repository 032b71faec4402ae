// The prelude, pervasive.xq, as it was when the library was built.
#pragma once

#include <string_view>

namespace korvu::pervasive {

std::string_view builtin_text();

}  // namespace korvu::pervasive

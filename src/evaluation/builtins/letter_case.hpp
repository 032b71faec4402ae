// Case mapping of UTF-8 text. Only the letters of ISO-8859-1 that have both cases in it change.
#pragma once

#include <string>
#include <string_view>

namespace korvu::bltin {

std::string upper_case(std::string_view text);
std::string lower_case(std::string_view text);

}  // namespace korvu::bltin

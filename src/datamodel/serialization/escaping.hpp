// Writing stored text so that it cannot be taken for markup.
//
// Stored text keeps the references of its source, so an ampersand that starts one passes unchanged.
#pragma once

#include <string_view>

#include "foundations/formatter.hpp"

namespace korvu::escaping {

// `follows_text` says that other text, which may end in brackets, was written just before.
void write_text(formatter& out, std::string_view text, bool follows_text = false);
// For a value between double quotes.
void write_attribute_value(formatter& out, std::string_view text);

}  // namespace korvu::escaping

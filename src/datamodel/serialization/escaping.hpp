// Writing stored text so that a reader gives it back as it is.
//
// Stored text keeps the references of its source, so an ampersand that starts a character
// reference or one of the five predefined entity references passes unchanged. Any other entity
// reference would need a declaration that the output does not have, and is written as text.
//
// A reader normalises a carriage return anywhere and white space in an attribute value, so those
// are written as character references. A byte that starts no XML character cannot be written at
// all: the writers throw a Datamodel error for it, and check_text finds it beforehand.
#pragma once

#include <string_view>

#include "foundations/formatter.hpp"

namespace korvu::escaping {

// `follows_text` says that other text, which may end in brackets, was written just before.
void write_text(formatter& out, std::string_view text, bool follows_text = false);
// For a value between double quotes.
void write_attribute_value(formatter& out, std::string_view text);
// For comments, processing instructions and values outside any element.
void write_verbatim(formatter& out, std::string_view text);

void check_text(std::string_view text);
// Whether a reader takes the text, written as an attribute value, back as it is: it needs no
// escape, and each of its references is in the form that a reader keeps. The text must pass
// check_text.
bool reads_back_unchanged(std::string_view text);

}  // namespace korvu::escaping

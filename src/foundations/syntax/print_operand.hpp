// What the printers of surface expressions and of direct constructors need from each other.
#pragma once

#include <span>

#include "foundations/formatter.hpp"
#include "foundations/syntax/grouping.hpp"

namespace korvu::print {

// A comma list that stands between brackets, in the caller's box, with a break at either end.
void print_bracket_content(formatter& out, std::span<const expr_ptr> items, print_level level);
// Such a list without those two breaks.
void print_tight_list(formatter& out, std::span<const expr_ptr> items, print_level level);

// Whether the element means the same when written with tags.
bool has_direct_form(const Element& element);
void print_direct(formatter& out, const Element& element);
void print_direct(formatter& out, const PI& instruction);
void print_direct(formatter& out, const Comment& comment);

}  // namespace korvu::print

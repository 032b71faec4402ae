// The two constructs that only come before the root element.
#pragma once

#include "parsing/xml/xml_markup.hpp"
#include "parsing/xml/xml_scanner.hpp"

namespace korvu::xml_prolog {

inline constexpr std::string_view declaration_opener = "<?xml";
inline constexpr std::string_view doctype_opener = "<!DOCTYPE";

// Whether the declaration starts at `p`. Only "<?xml" in lower case opens it.
bool starts_declaration(const char* p);
// "xml" in any letter case, which no processing instruction may have as its target.
bool is_reserved_target(std::string_view target);

// Each starts at the construct's "<" and leaves `p` behind its ">".
xml_declaration read_declaration(xml_scanner& scanner, const char*& p);
void skip_doctype(xml_scanner& scanner, const char*& p);

}  // namespace korvu::xml_prolog

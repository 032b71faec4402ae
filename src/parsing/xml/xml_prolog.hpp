// The two constructs that only come before the root element.
#pragma once

#include "parsing/xml/xml_markup.hpp"
#include "parsing/xml/xml_scanner.hpp"

namespace korvu::xml_prolog {

inline constexpr std::string_view declaration_opener = "<?xml";
inline constexpr std::string_view doctype_opener = "<!DOCTYPE";

// Whether an instruction with the target "xml", in any letter case, starts at `p`.
bool starts_declaration(const char* p);

// Each starts at the construct's "<" and leaves `p` behind its ">".
xml_declaration read_declaration(xml_scanner& scanner, const char*& p);
void skip_doctype(xml_scanner& scanner, const char*& p);

}  // namespace korvu::xml_prolog

// Printers of what the trees share: names, literals, operators, node tests and sort modifiers.
#pragma once

#include <string>
#include <string_view>

#include "foundations/formatter.hpp"
#include "foundations/syntax/cexpr.hpp"

namespace korvu::print {

// Whether resolved names print as prefix:local rather than as "uri":local. True at start-up;
// print_with_namespaces sets it for its duration and leaves it false.
bool& print_prefix_flag();

// One line for each namespace that is not built in, then an empty line if there were any.
void print_namespaces(formatter& out);
// The namespace declarations, then `body` with prefixed names, a line end and a flush.
void print_with_namespaces(formatter& out, formatter::printer body);

void print_uqname(formatter& out, const uqname& name);
// With a colon in front of a keyword, which is how a query writes such a name.
void print_uqname_escape(formatter& out, const uqname& name);
// "$name", escaped where a query has to.
void print_variable(formatter& out, const uqname& name);
void print_rqname(formatter& out, const rqname& name);

// These also take resolved symbols.
void print_elem_symbol(formatter& out, elem_symbol name);
void print_attr_symbol(formatter& out, attr_symbol name);
void print_group_symbol(formatter& out, group_symbol name);

// prefix:local, with the prefix that the printers give the name's URI.
std::string prefixed_name(const rqname& name);
template <name_role Role>
std::string prefixed_name(symbol<Role> name) {
  return name.is_resolved() ? prefixed_name(name.resolved().name()) : name.prefix_string();
}

// A name that is still unresolved belongs to a query that may be read again, so it is escaped.
template <name_role Role>
void print_symbol_escape(formatter& out, symbol<Role> name) {
  if (!name.is_resolved()) return print_uqname_escape(out, name.unresolved().name());
  out.text(print_prefix_flag() ? prefixed_name(name) : name.string());
}

// Between double quotes, each double quote doubled, as a query writes a string.
std::string string_literal(std::string_view text);

std::string string_of_basety(atomic_type type);
// For reading: nothing is escaped, and a double shows twelve digits.
std::string string_of_baseval(const atomic_value& value);
// For queries: a string, an int, a decimal or a double reads back with the same type and value.
std::string string_of_literal(const atomic_value& value);

std::string_view string_of_bop(bop op);
std::string_view string_of_uop(uop op);
std::string_view string_of_axis(axis direction);
std::string_view string_of_sortkind(sortkind direction);
std::string_view string_of_emptysortkind(emptysortkind order);
// "stable " or nothing.
std::string_view string_of_stablekind(stablekind stability);

void print_node_kind(formatter& out, const KindTest& test);
// As a query writes it.
void print_node_test(formatter& out, const node_test& test);
void print_cnode_test(formatter& out, const cnode_test& test);

// Prints the items with a comma and a break between them.
template <typename Items, typename Printer>
void print_comma_separated(formatter& out, const Items& items, Printer print_item) {
  bool is_first = true;
  for (const auto& item : items) {
    if (!std::exchange(is_first, false)) out.print(",@ ");
    print_item(out, item);
  }
}

}  // namespace korvu::print

// The entry points of the query parser.
//
// A text that is no query is an error::query, a file that cannot be read an error::system.
// Parses share no state, so one may start while another is under way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundations/syntax/core_module.hpp"
#include "foundations/syntax/query_module.hpp"

namespace korvu {

struct token_descriptor {
  std::string_view kind;  // as the grammar names it: "FOR", "NCNAME"
  std::variant<std::monostate, std::string, uqname, axis, std::int32_t> value = {};

  bool operator==(const token_descriptor&) const = default;
};

namespace parseutil {

// A whole query: prolog, functions and statements.
query_module parseFXQuery(const std::string& file_name);
query_module parseStringFXQuery(std::string_view text);

// Exactly one expression, which is not a comma list.
expr_ptr parseFXQueryExpr(const std::string& file_name);
expr_ptr parseStringFXQueryExpr(std::string_view text);

// The update at the start of the text. What follows the token after it is not read.
update_ptr parse_update(std::string_view text);

// The tokens of a text, for testing the lexers. Only the most common kinds can be listed.
std::vector<token_descriptor> lexerFXQuery(const std::string& file_name);
std::vector<token_descriptor> lexerStringFXQuery(std::string_view text);

// Each list of `first`, followed by that of `second`. Repeated definitions stay.
query_module mergeFXQuery(query_module first, query_module second);

// Throws Multidef_Error for the first function, or else variable, whose name comes again later.
void check_multi_def(std::span<const cfunction_def> functions,
                     std::span<const cvar_decl> variables);

}  // namespace parseutil
}  // namespace korvu

// Tokens in the form in which the token listings show them.
#pragma once

#include <optional>

#include "parsing/query/lexer.hpp"
#include "parsing/query/parseutil.hpp"

namespace korvu::query_parsing {

// Nothing for a kind of token that cannot be listed.
std::optional<token_descriptor> describe(const token& listed);

}  // namespace korvu::query_parsing

/*
 * Parses a module, an expression or an update from a file or a string, lists tokens, merges
 * modules and finds names defined twice. The readers of text go through a `source`, which pairs
 * the text with its file number. One grammar serves the three kinds of input: a start token, given
 * out before the text's own, selects the construct and thereby the member of the result that is
 * filled. Merging keeps repeated names, which `check_multi_def` reports when it is called.
 */
#include "parsing/query/parseutil.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "foundations/error.hpp"
#include "foundations/files.hpp"
#include "parsing/query/lexer.hpp"
#include "parsing/query/token_listing.hpp"

namespace korvu::parseutil {
namespace {

using query_parsing::lexer;
using query_parsing::parse_result;
using query_parsing::parser;

struct source {
  std::string text;
  // Zero marks text that came as a string, and decides the wording of `fail`.
  file_id file = 0;

  [[noreturn]] void fail(const std::string& what, const finfo& location) const {
    const std::string where = file == 0 ? "string" : "file " + location.file_name();
    throw error::query(error::Parsing_Error, location, what + " in XQuery " + where);
  }
};

source from_file(const std::string& name) { return {read_file(name), intern_file_name(name)}; }
source from_text(std::string_view text) { return {std::string(text)}; }

parse_result parse(const source& input, parser::token_kind_type start) {
  // The tokens hold views into `input.text`, so the source must outlive the parse. The temporaries
  // that the callers pass live until their full expression ends.
  lexer tokens(input.text, input.file);
  tokens.start_with(start);
  parse_result result;
  // Only a syntax error makes `parse` return nonzero here. An error thrown by the lexer or by a
  // grammar action passes through with its own message.
  if (parser(tokens, result).parse() != 0) input.fail("Parse error", result.syntax_error);
  return result;
}

std::vector<token_descriptor> list_tokens(const source& input) {
  // No start token is set, so the listing holds only tokens of the text. No grammar is applied: a
  // text that would not parse can still be listed.
  lexer tokens(input.text, input.file);
  std::vector<token_descriptor> listing;
  for (;;) {
    const query_parsing::token next = tokens.next();
    // The end token stops the loop and is not listed.
    if (next.kind() == parser::symbol_kind::S_YYEOF) return listing;
    std::optional<token_descriptor> descriptor = query_parsing::describe(next);
    if (!descriptor) input.fail("Lexing error", next.location);
    listing.push_back(std::move(*descriptor));
  }
}

template <typename Item>
void move_behind(std::vector<Item>& list, std::vector<Item>& added) {
  // The elements of `added` are left moved-from, so its owner must not read them again.
  list.insert(list.end(), std::move_iterator(added.begin()), std::move_iterator(added.end()));
}

// Null when all the names differ.
template <typename Definition>
const Definition* first_repeated(std::span<const Definition> definitions) {
  std::unordered_map<decltype(Definition::name), std::size_t> counts;
  // Counting comes first so that the search can stop at the earliest definition with a twin: for
  // f, g, g, f it is the first f. The pointer returned leads into the caller's array and lives no
  // longer than that.
  for (const Definition& each : definitions) ++counts[each.name];
  const auto found = std::find_if(definitions.begin(), definitions.end(),
                                  [&](const Definition& each) { return counts[each.name] > 1; });
  return found == definitions.end() ? nullptr : &*found;
}

}  // namespace

query_module parseFXQuery(const std::string& file_name) {
  return parse(from_file(file_name), parser::token::START_MODULE).module;
}

query_module parseStringFXQuery(std::string_view text) {
  return parse(from_text(text), parser::token::START_MODULE).module;
}

expr_ptr parseFXQueryExpr(const std::string& file_name) {
  return parse(from_file(file_name), parser::token::START_EXPR).expression;
}

expr_ptr parseStringFXQueryExpr(std::string_view text) {
  return parse(from_text(text), parser::token::START_EXPR).expression;
}

update_ptr parse_update(std::string_view text) {
  return parse(from_text(text), parser::token::START_UPDATE).update;
}

std::vector<token_descriptor> lexerFXQuery(const std::string& file_name) {
  return list_tokens(from_file(file_name));
}

std::vector<token_descriptor> lexerStringFXQuery(std::string_view text) {
  return list_tokens(from_text(text));
}

query_module mergeFXQuery(query_module first, query_module second) {
  // In each list the declarations of `first` stay ahead of those of `second`. Whatever is not
  // listed here stays as `first` has it.
  move_behind(first.sort_decls, second.sort_decls);
  move_behind(first.functions, second.functions);
  move_behind(first.context_decls, second.context_decls);
  move_behind(first.variables, second.variables);
  move_behind(first.keys, second.keys);
  move_behind(first.statements, second.statements);
  return first;
}

void check_multi_def(std::span<const cfunction_def> functions,
                     std::span<const cvar_decl> variables) {
  // Functions are compared by name alone, so two with different numbers of parameters still clash.
  // They are checked before the variables, so a repeated function is reported first.
  if (const cfunction_def* function = first_repeated(functions)) {
    throw error::query(
        error::Multidef_Error, function->loc,
        "Function " + namespaces::string_of_rqname(function->name) + " multiply defined");
  }
  if (const cvar_decl* variable = first_repeated(variables)) {
    throw error::query(
        error::Multidef_Error, variable->loc,
        "Variable " + namespaces::string_of_uqname(variable->name) + " multiply defined");
  }
}

}  // namespace korvu::parseutil

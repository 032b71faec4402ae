/*
 * Turns one lexer token into the descriptor that a token listing shows. A switch picks out the
 * kinds that are shown with a value and reads it as the type stored for that kind; the others are
 * looked up in a table and shown by kind alone. A kind found in neither place yields nothing, so a
 * new kind stays unlisted until it is added to one of them.
 */
#include "parsing/query/token_listing.hpp"

#include <algorithm>

namespace korvu::query_parsing {
namespace {

using enum parser::symbol_kind::symbol_kind_type;

// clang-format off
constexpr parser::symbol_kind_type listed_without_value[] = {
    S_OR, S_AND, S_DIV, S_IDIV, S_MOD, S_MULT, S_PLUS, S_MINUS, S_STAR, S_IN, S_SATISFIES, S_RETURN,
    S_THEN, S_ELSE, S_TO, S_WHERE, S_INTERSECT, S_UNION, S_EXCEPT, S_PRECEDES, S_FOLLOWS, S_CASE,
    S_INSTANCEOF, S_SORTBY, S_COLON, S_SLASH, S_SLASHSLASH, S_EQUALS, S_IS, S_NOTEQUALS, S_ISNOT,
    S_COLONEQUALS, S_LT, S_GT, S_LOPENINGTAG, S_ROPENINGTAG, S_RCLOSINGTAG, S_REMPTYELEMENT, S_BAR,
    S_ATSIGN, S_LPAR, S_RPAR, S_LBRACK, S_RBRACK, S_LCURLY, S_RCURLY, S_DOLLAR, S_SOME, S_EVERY,
    S_LET, S_FOR, S_COMMENTLPAR, S_TEXTLPAR, S_NODELPAR, S_PROCESSINGINSTRUCTIONLPAR, S_IF,
    S_DEFINEFUNCTION, S_DEFINESIGNATURE, S_CASTAS, S_TREATAS, S_ASSERTAS, S_DESCENDING, S_ASCENDING,
    S_ELEMENT, S_ATTRIBUTE, S_TYPE, S_DEFINEGLOBAL,
};
// clang-format on

}  // namespace

std::optional<token_descriptor> describe(const token& listed) {
  // The descriptor keeps this as a view, so the name must outlive it.
  const std::string_view kind = listed.name();
  // Read on demand, since only the cases for names hold a string_view.
  const auto written = [&] { return listed.value.as<std::string_view>(); };
  switch (listed.kind()) {
    case S_NCNAME: return {{kind, std::string(written())}};
    case S_FUNCTIONNAMELPAR: return {{kind, name_of(written(), DefaultFunctionPrefix)}};
    case S_QNAME:
    case S_DEFINETYPE:
    case S_DEFINEELEMENT:
    case S_DEFINEATTRIBUTE: return {{kind, name_of(written())}};
    case S_TEXTLOPENINGTAG:
    case S_TEXTLCLOSINGTAG:
    case S_TEXTLCURLY:
    case S_ATTRIBUTETEXT:
    case S_ATTRIBUTETEXTLCURLY: return {{kind, listed.value.as<TextLiteral>().text}};
    case S_AXIS: return {{kind, listed.value.as<axis>()}};
    case S_INT: return {{kind, listed.value.as<std::int32_t>()}};
    case S_STRING: return {{kind, listed.value.as<std::string>()}};
    default: break;
  }
  if (std::ranges::count(listed_without_value, listed.kind()) == 0) return std::nullopt;
  // The value stays std::monostate, so two such descriptors are equal when their kinds are.
  return {{kind}};
}

}  // namespace korvu::query_parsing

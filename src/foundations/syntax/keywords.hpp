// The words that the query lexers read as keywords where a name could stand.
//
// This is the one list of them. The lexers read a name and look it up here for its token, and the
// printers put a colon before a name that is one of these words, which is how a query writes such
// a name. An entry gives the word, its token in the grammar, and the lexers that read it:
// expression rules, type rules, both, or neither. A word of the last sort begins keywords of more
// than one word ("cast as", which also starts "cast ascending"), or is reserved.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// clang-format off
#define KORVU_KEYWORDS(KEYWORD)                                                                    \
  KEYWORD("after", AFTER, expressions)            KEYWORD("and", AND, expressions)                 \
  KEYWORD("as", AS, expressions)                  KEYWORD("ascending", ASCENDING, expressions)     \
  KEYWORD("assert", NCNAME, neither)              KEYWORD("at", AT, expressions)                   \
  KEYWORD("atomic", ATOMIC, expressions)          KEYWORD("attribute", ATTRIBUTE, both)            \
  KEYWORD("before", BEFORE, expressions)          KEYWORD("case", CASE, expressions)               \
  KEYWORD("cast", NCNAME, neither)                KEYWORD("default", DEFAULT, expressions)         \
  KEYWORD("delete", DELETE, expressions)          KEYWORD("descending", DESCENDING, expressions)   \
  KEYWORD("div", DIV, expressions)                KEYWORD("document", DOCUMENT, both)              \
  KEYWORD("element", ELEMENT, both)               KEYWORD("else", ELSE, expressions)               \
  KEYWORD("empty", EMPTY, expressions)            KEYWORD("end", END, expressions)                 \
  KEYWORD("eq", EQ, expressions)                  KEYWORD("every", EVERY, expressions)             \
  KEYWORD("except", EXCEPT, expressions)          KEYWORD("for", FOR, expressions)                 \
  KEYWORD("ge", GTE, expressions)                 KEYWORD("gt", GTOP, expressions)                 \
  KEYWORD("idiv", IDIV, expressions)              KEYWORD("if", IF, expressions)                   \
  KEYWORD("in", IN, expressions)                  KEYWORD("insert", INSERT, expressions)           \
  KEYWORD("intersect", INTERSECT, expressions)    KEYWORD("into", INTO, expressions)               \
  KEYWORD("is", IS, expressions)                  KEYWORD("isnot", ISNOT, expressions)             \
  KEYWORD("item", ITEM, expressions)              KEYWORD("le", LTE, expressions)                  \
  KEYWORD("let", LET, expressions)                KEYWORD("lt", LTOP, expressions)                 \
  KEYWORD("mod", MOD, expressions)                KEYWORD("namespace", NAMESPACE, expressions)     \
  KEYWORD("ne", NE, expressions)                  KEYWORD("node", NODE, expressions)               \
  KEYWORD("none", NONE, types)                    KEYWORD("numeric", NUMERIC, expressions)         \
  KEYWORD("or", OR, expressions)                  KEYWORD("return", RETURN, expressions)           \
  KEYWORD("returns", NCNAME, neither)             KEYWORD("satisfies", SATISFIES, expressions)     \
  KEYWORD("some", SOME, expressions)              KEYWORD("stable", STABLE, expressions)           \
  KEYWORD("text", TEXTNODE, both)                 KEYWORD("then", THEN, expressions)               \
  KEYWORD("to", TO, expressions)                  KEYWORD("treat", NCNAME, neither)                \
  KEYWORD("type", TYPE, both)                     KEYWORD("typeswitch", TYPESWITCH, expressions)   \
  KEYWORD("union", UNION, expressions)            KEYWORD("update", UPDATE, expressions)           \
  KEYWORD("validate", NCNAME, neither)            KEYWORD("where", WHERE, expressions)
// clang-format on

namespace korvu::keywords {

enum class readers : unsigned char { neither = 0, expressions = 1, types = 2, both = 3 };

#define KORVU_KEYWORD_WORD(word, token, read_by) word,
inline constexpr std::array words =
    std::to_array<std::string_view>({KORVU_KEYWORDS(KORVU_KEYWORD_WORD)});
#undef KORVU_KEYWORD_WORD

static_assert(std::ranges::is_sorted(words));

// Whether a query has to write a name spelled `word` with a colon in front.
inline bool is_keyword(std::string_view word) { return std::ranges::binary_search(words, word); }

}  // namespace korvu::keywords

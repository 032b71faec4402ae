// The values that pass through the parser, and the actions too long to stand in grammar.yy.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundations/syntax/query_module.hpp"

namespace korvu::query_parsing {

// Where the parser leaves what it read. The first token selects the member.
struct parse_result {
  query_module module;
  expr_ptr expression;
  update_ptr update;
  finfo syntax_error;  // the token at which a failed parse stopped
};

// A reference or the target of a processing instruction, with the text that leads up to it.
struct text_and_markup {
  TextLiteral before;
  std::string markup;
};

struct parameter_list {
  std::vector<datatype> types;
  std::vector<uqname> names;
};

template <typename Item, typename Added>
std::vector<Item> append(std::vector<Item> list, Added&& added) {
  list.push_back(std::forward<Added>(added));
  return list;
}

inline finfo span(const finfo& first, const finfo& last) {
  return {first.file, first.start, last.end};
}

// From "local" or "prefix:local", which the lexer has checked.
uqname name_of(std::string_view text, prefix_kind unprefixed = DefaultElementPrefix);

atomic_type built_in_type(const uqname& name, const finfo& loc);
datatype_kind element_of_type(const uqname& name);

expr_ptr sequence(expr_list items, const finfo& loc);
// The step or primary itself if there are no predicates.
expr_ptr filter(expr_ptr input, std::vector<step_qualifier> predicates, const finfo& loc);

// Adds the text, which is there even when it is empty, and the construct behind it.
expr_list add_content(expr_list content, TextLiteral before, expr_ptr construct, const finfo& loc);
expr_list add_reference(expr_list content, text_and_markup reference, const finfo& loc);

// The value of an attribute, as its pieces arrive. The members of an enclosed comma list stand in
// the value one by one, and an empty text separates them from whatever follows the brace.
class attribute_value {
 public:
  void add_text(TextLiteral text, const finfo& loc);
  void add_reference(text_and_markup reference, const finfo& loc);
  void add_enclosed(expr_list members, const finfo& loc);
  expr_ptr finish(const uqname& name, const finfo& loc);

 private:
  void separate(const finfo& loc);

  expr_list items_;
};

// Throws Parsing_Error if two attributes have the same name as written.
expr_list distinct_attributes(expr_list attributes);
// Throws Parsing_Error unless the names are the same as written.
void same_tag(std::string_view opening, std::string_view closing, const finfo& loc);

}  // namespace korvu::query_parsing

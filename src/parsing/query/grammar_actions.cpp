/*
 * Builds names, types and syntax nodes for the parser, and refuses unknown built-in types,
 * duplicate attributes and mismatched tags. Lists come in by value and are handed back, so a
 * caller moves its list through each call. The pieces of an attribute's value gather in an
 * `attribute_value` until `finish` wraps them into one node.
 */
#include "parsing/query/grammar_actions.hpp"

#include <iterator>
#include <unordered_set>

#include "foundations/error.hpp"

namespace korvu::query_parsing {

uqname name_of(std::string_view text, prefix_kind unprefixed) {
  // The first colon splits the text: "p:a" has the prefix "p" and the local name "a".
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {unprefixed, std::string(text)};
  return {namespace_prefix(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

atomic_type built_in_type(const uqname& name, const finfo& loc) {
  if (const auto type = datatypes::lookup_bltin_type(name)) return *type;
  throw error::query(error::Parsing_Error, loc,
                     "Built-in type: " + namespaces::string_of_uqname(name) + " not found");
}

datatype_kind element_of_type(const uqname& name) {
  // Built-in names win; another name is interned as it is written, without a check that such a
  // type exists.
  if (const auto type = datatypes::lookup_bltin_type(name)) return ElementOfAtomicType{*type};
  return ElementOfType{ugroup_symbol::intern(name)};
}

expr_ptr sequence(expr_list items, const finfo& loc) {
  return fmkexpr(Parenthesized{std::move(items)}, loc);
}

expr_ptr filter(expr_ptr input, std::vector<step_qualifier> predicates, const finfo& loc) {
  if (predicates.empty()) return input;
  return fmkexpr(Filter{std::move(input), std::move(predicates)}, loc);
}

expr_list add_content(expr_list content, TextLiteral before, expr_ptr construct, const finfo& loc) {
  content.push_back(fmkexpr(std::move(before), loc));
  content.push_back(std::move(construct));
  return content;
}

expr_list add_reference(expr_list content, text_and_markup reference, const finfo& loc) {
  return add_content(std::move(content), std::move(reference.before),
                     fmkexpr(TextLiteral{std::move(reference.markup)}, loc), loc);
}

void attribute_value::add_text(TextLiteral text, const finfo& loc) {
  // This test comes before `separate`, so an empty text behind a closing brace leaves no separator
  // either.
  if (text.text.empty()) return;
  separate(loc);
  items_.push_back(fmkexpr(std::move(text), loc));
}

void attribute_value::add_reference(text_and_markup reference, const finfo& loc) {
  separate(loc);
  items_ = query_parsing::add_reference(std::move(items_), std::move(reference), loc);
}

void attribute_value::add_enclosed(expr_list members, const finfo& loc) {
  separate(loc);
  // The value a{1,2}{3} becomes "a", 1, 2, "", 3: the second brace finds an expression last, and
  // `separate` puts the empty text before it.
  std::move(members.begin(), members.end(), std::back_inserter(items_));
}

expr_ptr attribute_value::finish(const uqname& name, const finfo& loc) {
  // An attribute has at least one item, so the value "" becomes a single empty text.
  if (items_.empty()) items_.push_back(fmkexpr(TextLiteral{}, loc));
  return fmkexpr(Attribute{uattr_symbol::intern(name), std::move(items_)}, loc);
}

void attribute_value::separate(const finfo& loc) {
  if (!items_.empty() && !items_.back()->is<TextLiteral>()) {
    items_.push_back(fmkexpr(TextLiteral{}, loc));
  }
}

// The attribute reported is the last one that has a twin after it.
expr_list distinct_attributes(expr_list attributes) {
  std::unordered_set<uattr_symbol> later;
  for (auto each = attributes.rbegin(); each != attributes.rend(); ++each) {
    // Names are compared with their prefixes unresolved, so two prefixes bound to one namespace
    // are not noticed here. Each item must hold an `Attribute`, or `std::get` throws.
    const uattr_symbol name = std::get<Attribute>((*each)->desc).name.unresolved();
    // For the attributes a, b, a, b the walk from the back meets b, a and then b again, so the
    // error covers the first b up to the last attribute.
    if (later.insert(name).second) continue;
    throw error::query(
        error::Parsing_Error, span((*each)->loc, attributes.back()->loc),
        "Opening tag contains duplicate attribute " + namespaces::string_of_uqname(name.name()));
  }
  return attributes;
}

void same_tag(std::string_view opening, std::string_view closing, const finfo& loc) {
  if (opening == closing) return;
  throw error::query(error::Parsing_Error, loc,
                     "Opening tag: " + std::string(opening) +
                         " and closing tag: " + std::string(closing) + " mismatched");
}

}  // namespace korvu::query_parsing

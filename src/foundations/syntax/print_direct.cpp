// Prints direct constructors.
//
// A line break is harmless only where it becomes boundary white space. So content that holds any
// other text gets no break, and no box either, since opening one may start a line.
#include <algorithm>

#include "foundations/conf.hpp"
#include "foundations/names/qname_lexer.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/syntax/print_leaves.hpp"
#include "foundations/syntax/print_operand.hpp"
#include "foundations/whitespace.hpp"

namespace korvu::print {
namespace {

// Where an element stands.
enum class surroundings { expression, elements, text };

void print_element(formatter& out, const Element& element, surroundings around);

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  for (std::size_t found = 0; (found = text.find(from)) != std::string_view::npos;) {
    result.append(text.substr(0, found)).append(to);
    text.remove_prefix(found + from.size());
  }
  return result.append(text);
}

std::string with_doubled_braces(std::string_view text) {
  return replaced(replaced(text, "{", "{{"), "}", "}}");
}

void print_enclosed(formatter& out, const expr_ptr& item) {
  out.print("@[<hv 2>{%a}@]",
            with(print_bracket_content, std::span(&item, 1), print_level::comma_list));
}

void print_enclosed_in_text(formatter& out, std::span<const expr_ptr> items, print_level level) {
  out.print("{%a}", with(print_tight_list, items, level));
}

// Nothing for an enclosed expression.
std::optional<std::string_view> attribute_text(const expr_ptr& item) {
  if (const auto* text = item->as<TextLiteral>()) return text->text;
  const auto* literal = item->as<Literal>();
  if (literal && literal->value.type() == AtomicUntyped) return literal->value.text();
  return std::nullopt;
}

// Neighbouring expressions come from one pair of braces: an empty text would stand between two.
void print_attribute_value(formatter& out, const expr_list& value) {
  const bool holds_double_quote = std::any_of(value.begin(), value.end(), [](const expr_ptr& item) {
    return contains(attribute_text(item).value_or(""), "\"");
  });
  const std::string_view quote = holds_double_quote ? "'" : "\"";
  out.text(quote);
  for (auto item = value.begin(); item != value.end();) {
    if (const auto text = attribute_text(*item)) {
      out.text(with_doubled_braces(*text));
      ++item;
    } else {
      const auto end = std::find_if(item, value.end(), attribute_text);
      print_enclosed_in_text(out, {item, end}, print_level::sort);
      item = end;
    }
  }
  out.text(quote);
}

void print_attributes(formatter& out, const expr_list& attributes) {
  for (const expr_ptr& each : attributes) {
    out.hint(1);
    if (const auto* attribute = each->as<Attribute>()) {
      out.print("%a=", with(print_attr_symbol, attribute->name));
      print_attribute_value(out, attribute->content);
    } else {
      print_enclosed(out, each);
    }
  }
}

bool is_ignorable(const TextLiteral& literal) {
  if (literal.text.empty()) return true;
  return !literal.is_content && !conf::settings().xquery_whitespace_on &&
         whitespace::whitespace_only(literal.text);
}

bool may_break(const expr_list& content) {
  return !conf::settings().xquery_whitespace_on &&
         std::all_of(content.begin(), content.end(), [](const expr_ptr& item) {
           const auto* text = item->as<TextLiteral>();
           return !text || is_ignorable(*text);
         });
}

// Content alternates between character data and markup, and a reference is markup.
bool is_reference(const expr_list& content, std::size_t index) {
  if (index >= content.size() || index % 2 == 0) return false;
  const auto* text = content[index]->as<TextLiteral>();
  return text && text->text.starts_with('&');
}

bool needs_cdata(const expr_list& content, std::size_t index) {
  if (is_reference(content, index)) return false;
  const auto& [text, is_content] = std::get<TextLiteral>(content[index]->desc);
  if (contains(text, "<") || contains(text, "&") || contains(text, "]]>")) return true;
  const bool is_beside_reference =
      is_reference(content, index + 1) || (index > 0 && is_reference(content, index - 1));
  return is_content && !is_beside_reference && whitespace::whitespace_only(text);
}

// An "&amp;" in character data is an ampersand that a section has already held.
void print_cdata(formatter& out, std::string_view text) {
  out.print("<![CDATA[%s]]>", replaced(replaced(text, "&amp;", "&"), "]]>", "]]]]><![CDATA[>"));
}

void print_content_item(formatter& out, const expr_list& content, std::size_t index,
                        surroundings around) {
  const expr_ptr& item = content[index];
  if (const auto* literal = item->as<TextLiteral>()) {
    if (needs_cdata(content, index)) return print_cdata(out, literal->text);
    return out.text(with_doubled_braces(literal->text));
  }
  if (const auto* instruction = item->as<PI>()) return print_direct(out, *instruction);
  if (const auto* comment = item->as<Comment>()) return print_direct(out, *comment);
  if (const auto* element = item->as<Element>(); element && has_direct_form(*element)) {
    return print_element(out, *element, around);
  }
  if (around == surroundings::elements) return print_enclosed(out, item);
  print_enclosed_in_text(out, {&item, 1}, print_level::comma_list);
}

void print_content(formatter& out, const expr_list& content, surroundings around) {
  const bool breaks = around != surroundings::text && may_break(content);
  bool is_empty = true;
  for (std::size_t index = 0; index < content.size(); ++index) {
    const auto* literal = content[index]->as<TextLiteral>();
    if (literal && is_ignorable(*literal)) continue;
    if (breaks) out.hint();
    print_content_item(out, content, index, breaks ? surroundings::elements : surroundings::text);
    is_empty = false;
  }
  if (breaks && !is_empty) out.hint(0, -2);
}

void print_element(formatter& out, const Element& element, surroundings around) {
  check_stack();
  const bool has_box = !element.content.empty() && around != surroundings::text;
  const auto name = with(print_elem_symbol, element.name);
  if (has_box) out.open(box_kind::hv, 2);
  out.print("<%a", name);
  if (has_box || around == surroundings::expression || element.attributes.empty()) {
    print_attributes(out, element.attributes);
  } else {
    out.print("@[%a@]", with(print_attributes, element.attributes));
  }
  if (element.content.empty()) return out.text("/>");
  out.text(">");
  print_content(out, element.content, around);
  out.print("</%a>", name);
  if (has_box) out.close();
}

}  // namespace

// The values of element a {1, 2} are joined by a blank, and those of <a>{1}{2}</a> are not.
bool has_direct_form(const Element& element) {
  return element.content.size() < 2 || element.content.front()->is<TextLiteral>() ||
         !element.attributes.empty();
}

void print_direct(formatter& out, const Element& element) {
  print_element(out, element, surroundings::expression);
}

// The blank after the target is part of the content that the parser keeps.
void print_direct(formatter& out, const PI& instruction) {
  const auto& [target, content] = instruction;
  const bool would_join = !content.empty() && static_cast<unsigned char>(content[0]) < 0x80 &&
                          qname_lexer::is_name_char(content[0]);
  out.print("<?%s%s%s?>", target, would_join ? " " : "", content);
}

void print_direct(formatter& out, const Comment& comment) { out.print("<!--%s-->", comment.text); }

}  // namespace korvu::print

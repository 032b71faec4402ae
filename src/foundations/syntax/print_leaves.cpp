/*
 * Turns names, atomic values, operators and node tests into text for the larger printers.
 * Unresolved names pass through written_name, which shortens the full wildcard, and then through
 * escaped where a keyword needs its colon. Resolved names consult print_prefix_flag instead,
 * shared state that print_with_namespaces holds at true while its body runs. Declarations and
 * prefixed names both ask get_printed_prefix, so the two agree. Values have two routes:
 * string_of_literal treats the types that need exact text itself and leaves the rest to
 * string_of_baseval.
 */
#include "foundations/syntax/print_leaves.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "foundations/names/prefix_table.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/syntax/keywords.hpp"
#include "foundations/utilities.hpp"
#include "foundations/values/canonical_text.hpp"

namespace korvu::print {
namespace {

std::string written_name(const uqname& name) {
  std::string text = namespaces::string_of_uqname(name);
  return text == "*:*" ? "*" : text;
}

std::string escaped(const std::string& name) {
  return keywords::is_keyword(name) ? ':' + name : name;
}

template <name_role Role>
void print_symbol(formatter& out, symbol<Role> name) {
  out.text(print_prefix_flag() ? prefixed_name(name) : name.string());
}

std::string quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

// std::to_chars without a format gives the shortest digits that read back to the same double,
// which fit well within 32 characters. The exponent marks the literal as a double: 1.5 becomes
// 1.5e0, while 1e+100 already has one and stays.
std::string double_literal(double value) {
  if (std::isinf(value)) return "1e999";  // only a literal too large to hold reads as infinity
  std::array<char, 32> buffer;
  std::string text(buffer.begin(), std::to_chars(buffer.begin(), buffer.end(), value).ptr);
  return text.find('e') == std::string::npos ? text + "e0" : text;
}

// The canonical text is rounded and may lack the point. A literal has no sign, and its digits end.
std::string decimal_literal(const decimal& value) {
  // Tries 1, 2, 4, 8 and so on fraction digits, squaring the scale each time, until the scaled
  // value is whole. For 0.125 the scales 10 and 100 fail and 10000 gives 1250 with four fraction
  // digits. The loop ends because the value has finitely many digits.
  std::size_t fraction_digits = 1;
  decimal scale(10);
  for (; !(value * scale).is_integral(); fraction_digits *= 2) scale = scale * scale;
  std::string digits = (value * scale).to_integer().to_string();
  // Leaves at least one digit before the point: 1250 with four fraction digits becomes 01250,
  // which splits into 0 and 1250 and ends as 0.125.
  if (digits.size() <= fraction_digits) digits.insert(0, fraction_digits + 1 - digits.size(), '0');
  const std::size_t point = digits.size() - fraction_digits;
  return digits.substr(0, point) + '.' +
         std::string(kmisc::remove_trailing(std::string_view(digits).substr(point), '0'));
}

void print_name_test(formatter& out, const uqname& name) {
  if (name.prefix.kind == WildcardPrefix && name.local != "*") {
    // Without the blank, the colon would escape the local name.
    out.print("*: %s", escaped(name.local));
  } else if (name.prefix.kind == Prefix && name.local == "*") {
    // The prefix is checked for being a keyword by itself, without the colon and asterisk behind
    // it.
    out.print("%s:*", escaped(name.prefix.name));
  } else {
    print_uqname_escape(out, name);
  }
}

// The enumerator's value is the index, so each list below must follow the declaration order of its
// enum, and a new enumerator needs its spelling at the same position. The returned view stays
// valid after the array is gone, because it points into a string literal.
template <typename Enum, std::size_t Size>
std::string_view spelling(Enum value, const std::string_view (&spellings)[Size]) {
  return spellings[static_cast<std::size_t>(value)];
}

}  // namespace

// For example, a"b becomes "a""b".
std::string string_literal(std::string_view text) {
  std::string doubled;
  for (char c : text) doubled.append(c == '"' ? 2 : 1, c);
  return quoted(doubled);
}

// Returned by reference so that a caller can assign to it; the one static is shared by all
// printers.
bool& print_prefix_flag() {
  static bool flag = true;
  return flag;
}

std::string prefixed_name(const rqname& name) {
  return namespaces::string_of_uqname({namespaces::get_printed_prefix(name.uri), name.local});
}

void print_namespaces(formatter& out) {
  bool has_printed = false;
  for (const namespace_binding& binding : namespaces::prefix_table()) {
    if (binding.prefix.kind == WildcardPrefix || namespaces::is_built_in_namespace(binding))
      continue;
    // The prefix is looked up from the URI rather than taken from the binding, because
    // prefixed_name does the same and the declaration has to introduce the prefix that names will
    // show.
    out.print("declare namespace %s = %s@\n", namespaces::get_printed_prefix(binding.uri).name,
              namespaces::string_of_uri(binding.uri));
    has_printed = true;
  }
  if (has_printed) out.force_newline();
}

// The flag must be set before the body runs, since names are turned into text as they are printed.
// A body that calls this function again prints its later names without prefixes, as the inner call
// leaves the flag false.
void print_with_namespaces(formatter& out, formatter::printer body) {
  print_prefix_flag() = true;
  print_namespaces(out);
  body(out);
  out.print("\n@?");
  print_prefix_flag() = false;
}

void print_uqname(formatter& out, const uqname& name) { out.text(written_name(name)); }

void print_uqname_escape(formatter& out, const uqname& name) {
  out.text(escaped(written_name(name)));
}

void print_variable(formatter& out, const uqname& name) {
  const std::string text = written_name(name);
  // The name item is exempt from the keyword check and never gets a colon.
  out.print("$%s", text == "item" ? text : escaped(text));
}

void print_rqname(formatter& out, const rqname& name) {
  out.text(print_prefix_flag() ? prefixed_name(name) : namespaces::string_of_rqname(name));
}

void print_elem_symbol(formatter& out, elem_symbol name) { print_symbol(out, name); }
void print_attr_symbol(formatter& out, attr_symbol name) { print_symbol(out, name); }
void print_group_symbol(formatter& out, group_symbol name) { print_symbol(out, name); }

std::string string_of_basety(atomic_type type) {
  return "xsd:" + std::string(datatypes::local_name_of(type));
}

std::string string_of_baseval(const atomic_value& value) {
  switch (value.type()) {
    case AtomicFloat: return datatypes::general_float_text(value.get<AtomicFloat>());
    case AtomicDouble: return datatypes::general_float_text(value.get<AtomicDouble>());
    case AtomicQName: return quoted(namespaces::string_of_rqname(value.get<AtomicQName>().name()));
    case AtomicDateTime: return quoted(datatypes::serialize_atomic_value(value));
    default:
      // Textual values get quotes but no doubling, so a"b shows as "a"b"; string_of_literal is the
      // one to use for query text.
      return datatypes::is_textual(value.type()) ? quoted(value.text())
                                                 : datatypes::serialize_atomic_value(value);
  }
}

std::string string_of_literal(const atomic_value& value) {
  switch (value.type()) {
    case AtomicString: return string_literal(value.text());
    case AtomicDecimal: return decimal_literal(value.get<AtomicDecimal>());
    case AtomicDouble: return double_literal(value.get<AtomicDouble>());
    default: return string_of_baseval(value);
  }
}

// The order is that of the bop enumerators, not of precedence.
std::string_view string_of_bop(bop op) {
  return spelling(op,
                  {"intersect", "union", "except", "|",  "and", "or",  "<<",   ">>",    "eq", "ne",
                   "lt",        "le",    "gt",     "ge", "=",   "!=",  "is",   "isnot", "<",  ">",
                   "<=",        ">=",    "+",      "-",  "*",   "div", "idiv", "mod"});
}

std::string_view string_of_uop(uop op) { return spelling(op, {"+", "-"}); }

std::string_view string_of_axis(axis direction) {
  return spelling(direction, {"ancestor", "ancestor-or-self", "attribute", "child", "descendant",
                              "descendant-or-self", "namespace", "parent", "self"});
}

std::string_view string_of_sortkind(sortkind direction) {
  return spelling(direction, {"ascending", "descending"});
}

std::string_view string_of_emptysortkind(emptysortkind order) {
  return spelling(order, {"empty greatest", "empty least"});
}

// The blank belongs to the word, so callers can put the result directly before "sort by" or "order
// by" and get no stray blank when it is empty.
std::string_view string_of_stablekind(stablekind stability) {
  return spelling(stability, {"stable ", ""});
}

void print_node_kind(formatter& out, const KindTest& test) {
  out.print("%s(%s)", spelling(test.kind, {"comment", "text", "node", "pi"}),
            test.target ? quoted(*test.target) : "");
}

void print_node_test(formatter& out, const node_test& test) {
  match(
      test, [&](const NameTest<uqname>& named) { print_name_test(out, named.name); },
      [&](const KindTest& kind) {
        // A processing instruction differs from the short form in two ways: the keyword is written
        // out instead of "pi", and quotes inside the target are doubled.
        if (kind.kind != KindTest::processing_instruction) return print_node_kind(out, kind);
        out.print("processing-instruction(%s)", kind.target ? string_literal(*kind.target) : "");
      });
}

void print_cnode_test(formatter& out, const cnode_test& test) {
  match(
      test, [&](const NameTest<rqname>& named) { print_rqname(out, named.name); },
      [&](const KindTest& kind) { print_node_kind(out, kind); });
}

}  // namespace korvu::print

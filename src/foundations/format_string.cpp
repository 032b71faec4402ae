// The format strings of formatter::print, read into the formatter's direct calls.
#include <charconv>
#include <optional>
#include <stdexcept>
#include <utility>

#include "foundations/formatter.hpp"

namespace korvu {
namespace {

// Consumes `expected` on a match and otherwise leaves `format` alone, so callers can try one
// spelling after another.
bool take(std::string_view& format, std::string_view expected) {
  if (!format.starts_with(expected)) return false;
  format.remove_prefix(expected.size());
  return true;
}

std::optional<int> take_number(std::string_view& format) {
  // The blank is optional, and from_chars accepts a minus sign, so "<1 -2>" gives a negative
  // offset.
  take(format, " ");
  int number = 0;
  const auto [end, failure] = std::from_chars(format.data(), format.data() + format.size(), number);
  if (failure != std::errc{}) return std::nullopt;
  format.remove_prefix(end - format.data());
  return number;
}

box_kind take_box_kind(std::string_view& format) {
  // "h" also begins "hov" and "hv", so it is tried after them. With no letter, as in "@[<2>", the
  // box is plain.
  if (take(format, "hov")) return box_kind::hov;
  if (take(format, "hv")) return box_kind::hv;
  if (take(format, "h")) return box_kind::h;
  return take(format, "v") ? box_kind::v : box_kind::plain;
}

// In these two, a "<" that starts no parameters is left to be read as text.
void open_box(formatter& out, std::string_view& format) {
  // Parsing runs on a copy, and `format` moves on only once the closing ">" is found.
  std::string_view rest = format;
  if (!take(rest, "<")) return out.open(box_kind::plain);
  const box_kind kind = take_box_kind(rest);
  const int indent = take_number(rest).value_or(0);
  if (!take(rest, ">")) return out.open(box_kind::plain);
  format = rest;
  out.open(kind, indent);
}

void full_hint(formatter& out, std::string_view& format) {
  std::string_view rest = format;
  if (!take(rest, "<")) return out.hint(1);
  // The first number is required, the second is not: "@;<1 2>" is hint(1, 2), "@;<3>" is hint(3,
  // 0), and "@;<>" is hint(1) followed by the text "<>".
  const std::optional<int> spaces = take_number(rest);
  const int offset = take_number(rest).value_or(0);
  if (!spaces || !take(rest, ">")) return out.hint(1);
  format = rest;
  out.hint(*spaces, offset);
}

void run_directive(formatter& out, char directive, std::string_view& format) {
  switch (directive) {
    case '[': return open_box(out, format);
    case ']': return out.close();
    case ',': return out.hint();
    case ' ': return out.hint(1);
    case ';': return full_hint(out, format);
    case '\n': return out.force_newline();
    case '.': return out.end_line();
    case '?': return out.flush();
    case '@': return out.text("@");
    default: throw std::logic_error("unknown directive in a format string");
  }
}

void print_argument(formatter& out, const formatter::argument& value) {
  if (const auto* text = std::get_if<std::string_view>(&value)) {
    out.text(*text);
  } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
    out.text(std::to_string(*number));
  } else {
    // The callable prints into the same formatter, so its boxes nest in those now open.
    std::get<formatter::printer>(value)(out);
  }
}

}  // namespace

// For "a@ %i" with 7 the calls are text("a"), hint(1) and text("7"), with empty texts between and
// after them.
void formatter::interpret(std::string_view format, std::initializer_list<argument> arguments) {
  const argument* next_argument = arguments.begin();
  for (;;) {
    const std::size_t length = format.find_first_of("@%");
    // For an empty format, size() - 1 wraps around to npos, which is also what the search gives,
    // so this returns. An escape character in the last place has no letter after it and is printed
    // as it stands.
    if (length >= format.size() - 1) return text(format);
    text(format.substr(0, length));
    const char escape = format[length];
    const char letter = format[length + 1];
    // Removed before the directive runs, because "[" and ";" read their parameters from what
    // follows.
    format.remove_prefix(length + 2);
    if (escape == '@') {
      run_directive(*this, letter, format);
    } else if (letter == '%') {
      text("%");
    } else if (next_argument != arguments.end()) {
      // The type of the argument decides how it is printed, not the letter.
      print_argument(*this, *next_argument++);
    } else {
      throw std::logic_error("too few arguments for a format string");
    }
  }
}

}  // namespace korvu

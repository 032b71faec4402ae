// The string functions. Lengths and positions count bytes, and a result that is a piece of an
// argument shares its text.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "evaluation/builtins/family.hpp"
#include "evaluation/builtins/letter_case.hpp"
#include "foundations/error.hpp"
#include "foundations/values/bounded_int.hpp"

namespace korvu::bltin {
namespace {

constexpr std::size_t absent = std::string_view::npos;

// The plain search may compare the whole of `searched` at every position, so it gets only short
// ones. memmem takes linear time on every input, but first builds a table.
std::size_t find(std::string_view text, std::string_view searched) {
  constexpr std::size_t short_length = 8;
  if (searched.size() <= short_length) return text.find(searched);
  if (searched.size() > text.size()) return absent;
  const void* found = memmem(text.data(), text.size(), searched.data(), searched.size());
  return found ? static_cast<const char*>(found) - text.data() : absent;
}

char* write(char* out, std::string_view text) { return out + text.copy(out, text.size()); }

// Each string with the separator after it, or before it.
std::string separated(std::span<const item> strings, std::string_view separator, bool after) {
  std::string text;
  for (const item& member : strings) {
    if (!after) text.append(separator);
    text.append(get<AtomicString>(member));
    if (after) text.append(separator);
  }
  return text;
}

// The strings, with the separator between neighbours. A string that is at least as long as all the
// rest grows by them at its two ends, in place where its block has room, so that a text that a
// recursion builds at either end, with either function, costs linear time. Otherwise the text is
// written once, at its size.
atomic_value join(std::span<const item> strings, std::string_view separator) {
  if (strings.empty()) return {};
  std::size_t size = separator.size() * (strings.size() - 1);
  std::size_t longest = 0;
  for (std::size_t each = 0; each < strings.size(); ++each) {
    const std::size_t length = get<AtomicString>(strings[each]).size();
    size += length;
    if (length > strings[longest].get_atomic().text().size()) longest = each;
  }
  const atomic_value& grown = strings[longest].get_atomic();
  if (2 * grown.text().size() >= size) {
    return grown.extend_text(separated(strings.first(longest), separator, true),
                             separated(strings.subspan(longest + 1), separator, false));
  }
  return atomic_value::write_text(AtomicString, size, [&](char* out) {
    out = write(out, get<AtomicString>(strings.front()));
    for (const item& member : strings.subspan(1))
      out = write(write(out, separator), get<AtomicString>(member));
  });
}

atomic_value concat(const sequence& first, const sequence& second) {
  // Each argument is checked in turn, before either is read.
  get_single<AtomicString>(first);
  get_single<AtomicString>(second);
  return join(std::array{first.front(), second.front()}, "");
}

atomic_value string_join(const sequence& strings, const sequence& optional_separator) {
  const std::string_view separator =
      optional_separator.empty() ? "" : get_single<AtomicString>(optional_separator);
  return join(strings.from(0), separator);
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}

bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

bool contains(std::string_view text, std::string_view searched) {
  return find(text, searched) != absent;
}

// The part of the range that lies inside the string.
atomic_value substring(shared_string source, std::int32_t start, std::int32_t length) {
  const std::int64_t size = std::ssize(source.text);
  const auto first = std::clamp<std::int64_t>(start - 1, 0, size);
  const auto end = std::clamp<std::int64_t>(std::int64_t{start} - 1 + length, first, size);
  return source.share(source.text.substr(first, end - first));
}

std::int32_t string_length(std::string_view text) { return bounded_int::checked(std::ssize(text)); }

atomic_value substring_before(shared_string source, std::string_view searched) {
  const std::size_t position = find(source.text, searched);
  return position == absent ? atomic_value() : source.share(source.text.substr(0, position));
}

atomic_value substring_after(shared_string source, std::string_view searched) {
  const std::size_t position = find(source.text, searched);
  if (position == absent) return {};
  return source.share(source.text.substr(position + searched.size()));
}

// Tabs and line ends are ordinary characters here.
atomic_value normalize_space(shared_string source) {
  std::string_view text = source.text;
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  if (!contains(text, "  ")) return source.share(text);
  std::string squeezed;
  std::unique_copy(text.begin(), text.end(), std::back_inserter(squeezed),
                   [](char a, char b) { return a == ' ' && b == ' '; });
  return atomic_value::build<AtomicString>(squeezed);
}

// Replaces whole strings, not characters one by one.
atomic_value translate(shared_string source, std::string_view searched,
                       std::string_view replacement) {
  std::string_view rest = source.text;
  std::size_t position = find(rest, searched);
  if (searched.empty() || position == absent) return source.whole();
  std::string replaced;
  for (; position != absent; position = find(rest, searched)) {
    replaced.append(rest.substr(0, position)).append(replacement);
    rest.remove_prefix(position + searched.size());
  }
  return atomic_value::build<AtomicString>(replaced.append(rest));
}

// Puts `count` copies of the pad in front.
atomic_value string_pad(shared_string source, std::int32_t count, std::string_view pad) {
  if (pad.size() != 1)
    throw error::query(error::Internal_Error, "The 3rd argument is not a character");
  if (count <= 0) return source.whole();
  return atomic_value::write_text(AtomicString, count + source.text.size(), [&](char* out) {
    write(std::fill_n(out, count, pad.front()), source.text);
  });
}

constexpr std::array table = {
    define<concat>(fn_uri, "concat"),
    define<string_join>(fn_uri, "string-join"),
    define<starts_with>(fn_uri, "starts-with"),
    define<ends_with>(fn_uri, "ends-with"),
    define<contains>(fn_uri, "contains"),
    define<substring>(fn_uri, "substring"),
    define<string_length>(fn_uri, "string-length"),
    define<substring_before>(fn_uri, "substring-before"),
    define<substring_after>(fn_uri, "substring-after"),
    define<normalize_space>(fn_uri, "normalize-space"),
    define<upper_case>(fn_uri, "upper-case"),
    define<lower_case>(fn_uri, "lower-case"),
    define<translate>(fn_uri, "translate"),
    define<string_pad>(fn_uri, "string-pad"),
};

}  // namespace

family string_functions() { return table; }

}  // namespace korvu::bltin

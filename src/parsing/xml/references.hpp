// Character and entity references.
//
// They are never expanded. Stored text keeps "&name;" as it is and a character reference in its
// decimal form, so an ampersand that only looks like the start of one has to be kept apart.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvu::references {

struct reference {
  std::size_t length;
  // Of a character reference. Any value beyond Unicode is given as U+110000.
  std::optional<char32_t> code;

  // False for a reference to something that is no XML character.
  bool is_legal() const;
};

inline constexpr std::string_view illegal_reference_message =
    "Character reference to an illegal XML character";

// The "&name;", "&#digits;" or "&#xdigits;" with which `text` starts, legal or not.
std::optional<reference> match_reference(std::string_view text);
// Whether `text` starts with a legal reference.
bool starts_with_reference(std::string_view text);

// Appends text whose references are all legal, in their stored form.
void append_stored_form(std::string& out, std::string_view text);

// Joins ordinary content and CDATA sections into one stored text. An ampersand of a section
// becomes "&amp;" if it would read as a reference, which may depend on what follows the section.
class text_joiner {
 public:
  // Every ampersand of `text` starts a legal reference.
  void append_content(std::string_view text) { append_stored_form(text_, text); }
  void append_cdata(std::string_view text);

  // The joined text, valid until the next `clear`. If more text may be put behind it later, an
  // ampersand that only lacks the end of its reference is escaped too.
  std::string_view finish(bool may_continue = false);
  void clear();

 private:
  std::string text_;
  std::vector<std::size_t> cdata_ampersands_;
};

}  // namespace korvu::references

#include "evaluation/builtins/letter_case.hpp"

#include "parsing/xml/references.hpp"

namespace korvu::bltin {
namespace {

// The two cases of a letter differ in this bit of their last byte.
constexpr unsigned char small_letter_bit = 0x20;

// Starts the characters from U+00C0 to U+00FF.
constexpr char accented_lead = '\xC3';

// Of the second bytes of the capitals, 0x97 is the multiplication sign and 0x9F the sharp s.
bool has_two_cases(unsigned char last_byte, bool is_accented) {
  const int capital = last_byte & ~small_letter_bit;
  if (is_accented) return 0x80 <= capital && capital <= 0x9E && capital != 0x97;
  return 'A' <= capital && capital <= 'Z';
}

std::string map_case(std::string_view text, unsigned char case_bit) {
  std::string mapped(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // A reference stands for one character, and "&AMP;" would stand for none.
      if (const auto reference = references::match_reference(text.substr(i)))
        i += reference->length - 1;
    } else if (has_two_cases(text[i], i > 0 && text[i - 1] == accented_lead)) {
      mapped[i] = static_cast<char>((text[i] & ~small_letter_bit) | case_bit);
    }
  }
  return mapped;
}

}  // namespace

std::string upper_case(std::string_view text) { return map_case(text, 0); }

std::string lower_case(std::string_view text) { return map_case(text, small_letter_bit); }

}  // namespace korvu::bltin

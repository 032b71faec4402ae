// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, of which only the version is required.

#include <algorithm>
#include <utility>

#include "parsing/xml/xml_prolog.hpp"

namespace korvu::xml_prolog {
namespace {

using xml_characters::skip_white;

constexpr std::string_view wrong_encoding = "Wrong encoding declaration";
constexpr std::string_view wrong_prolog = "SAX: Wrong XML prolog";

bool equals_ignoring_case(std::string_view text, std::string_view lower_case) {
  // Folds only the ASCII capitals, whatever the locale, and leaves the second text alone, so that
  // one must be given in lower case. Texts of different length are unequal.
  return std::equal(text.begin(), text.end(), lower_case.begin(), lower_case.end(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a | 0x20 : a) == b; });
}

bool is_quote(char c) { return c == '"' || c == '\''; }

// "1." and digits, the only versions that XML 1.0 knows.
bool is_version_number(std::string_view text) {
  // The size is tested because all_of holds for an empty range, which would let a bare "1."
  // through.
  return text.starts_with("1.") && text.size() > 2 &&
         std::all_of(text.begin() + 2, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const char* skip_value(const char* p) {
  while (xml_characters::is_ascii_name_char(*p) || *p == ':') ++p;
  return p;
}

// Passes over white space, `keyword` and an equals sign. Null if they are not at `p`.
const char* skip_keyword(const char* p, std::string_view keyword) {
  const char* word = skip_white(p);
  // White space in front of the keyword is required, so version="1.0"encoding="utf-8" is refused;
  // around the equals sign it is optional.
  if (word == p || !looking_at(word, keyword)) return nullptr;
  const char* sign = skip_white(word + keyword.size());
  return *sign == '=' ? skip_white(sign + 1) : nullptr;
}

// Splits the declaration into tokens with `next` and checks their order in `read`, which stays one
// token ahead once the version is read. `p_` refers to the caller's own pointer, so the caller
// ends up behind the closer.
class declaration_reader {
 public:
  declaration_reader(xml_scanner& scanner, const char*& p) : scanner_(scanner), p_(p) {}

  xml_declaration read() {
    xml_declaration result{.version = read_version()};
    next(syntax_fault::ends_after_version);
    if (token_ == token::encoding) {
      result.encoding = encoding_;
      next(syntax_fault::ends_after_encoding);
    }
    if (token_ == token::standalone) {
      result.standalone = read_standalone();
      next(syntax_fault::ends_after_encoding);
    }
    // The optional parts are tried once each and in this order, so an encoding after standalone,
    // or a repeated part, ends up here.
    if (token_ != token::closer) fail_after_version();
    return result;
  }

 private:
  // An encoding token covers its quoted name as well. The version and standalone tokens end behind
  // the equals sign, and their values follow as quote, value, quote.
  enum class token { version, encoding, standalone, quote, value, closer };

  std::string read_version() {
    if (next(syntax_fault::ends_before_version) != token::version)
      scanner_.fail_syntax(lexeme_, syntax_fault::version_keyword);
    const auto version = read_quoted(syntax_fault::ends_in_version);
    if (!version || !is_version_number(*version))
      scanner_.fail_syntax(lexeme_, syntax_fault::version_value);
    return std::string(*version);
  }

  std::string read_standalone() {
    // The lexeme is still the standalone keyword here. Its start is kept so that an error can span
    // everything up to the closing quote.
    const char* start = lexeme_.data();
    const auto value = read_quoted(syntax_fault::ends_after_encoding);
    if (!value) fail_after_version();
    if (*value == "yes" || *value == "no") return std::string(*value);
    if (!scanner_.is_stream()) scanner_.fail_parsing(between(start, p_), wrong_encoding);
    scanner_.fail_parsing(between(start, p_),
                          lexeme_ == "'" ? "SAX: Wrong encoding declaration" : wrong_prolog);
  }

  // Empty for a missing quote, an empty value or a closing quote of the other sort. "1.0" takes
  // three calls of `next`.
  std::optional<std::string_view> read_quoted(syntax_fault at_end) {
    if (next(at_end) != token::quote) return std::nullopt;
    // Kept aside because each accepted token overwrites `lexeme_`.
    const std::string_view quote = lexeme_;
    if (next(at_end) != token::value) return std::nullopt;
    const std::string_view value = lexeme_;
    next(at_end);
    return lexeme_ == quote ? std::optional(value) : std::nullopt;
  }

  token next(syntax_fault at_end) {
    // Only the end of the input and the closer are looked for behind white space. Quotes and
    // values must stand right at `p_`, and `skip_keyword` insists on the white space itself.
    const char* word = skip_white(p_);
    if (scanner_.window().is_end_of_input(word)) scanner_.fail_truncated("XML declaration", at_end);
    if (looking_at(word, "?>")) return accept(token::closer, word + 2);
    if (is_quote(*p_)) return accept(token::quote, p_ + 1);
    if (const char* end = skip_value(p_); end != p_) return accept(token::value, end);
    if (const char* end = skip_keyword(p_, "version")) return accept(token::version, end);
    if (const char* end = skip_keyword(p_, "standalone")) return accept(token::standalone, end);
    if (const char* quote = skip_keyword(p_, "encoding"); quote && is_quote(*quote)) {
      const std::string_view name = between(quote + 1, skip_value(quote + 1));
      // For "utf-8" in quotes the name has five characters, so the closing quote is at index 6 and
      // the token ends at 7. An empty name or a different closing quote falls through to the
      // illegal character error.
      if (!name.empty() && quote[name.size() + 1] == *quote) {
        // Accepted before the name is judged, so that `encoding_named` can report the whole token
        // through `lexeme_`.
        accept(token::encoding, quote + name.size() + 2);
        encoding_ = encoding_named(name);
        return token_;
      }
    }
    scanner_.fail_illegal_character(p_, "XML declaration");
  }

  token accept(token kind, const char* end) {
    // A lexeme starts where the previous one ended, so that of a keyword or the closer includes
    // the white space before it.
    lexeme_ = between(std::exchange(p_, end), end);
    return token_ = kind;
  }

  character_encoding encoding_named(std::string_view name) {
    if (equals_ignoring_case(name, "iso-8859-1")) return character_encoding::iso88591;
    if (equals_ignoring_case(name, "utf-8")) return character_encoding::utf8;
    // Reading name[0] relies on `next` having refused an empty name. A name that starts wrongly is
    // a faulty declaration; any other unknown one is merely unsupported.
    if (!xml_characters::is_ascii_name_start(name[0]) || name[0] == '_')
      scanner_.fail_parsing(lexeme_, wrong_encoding);
    scanner_.fail_parsing(lexeme_, "Character Encoding " + std::string(name) + " is not supported");
  }

  [[noreturn]] void fail_after_version() {
    if (scanner_.is_stream()) scanner_.fail_parsing(lexeme_, wrong_prolog);
    scanner_.fail_syntax(lexeme_);
  }

  xml_scanner& scanner_;
  const char*& p_;
  token token_{};
  std::string_view lexeme_;
  character_encoding encoding_{};  // of an encoding token
};

}  // namespace

bool starts_declaration(const char* p) {
  // Compares the whole target, so a processing instruction such as <?xml-stylesheet ...?> is not
  // taken for a declaration.
  return between(p, xml_characters::skip_ncname(p + 2)) == declaration_opener;
}

bool is_reserved_target(std::string_view target) { return equals_ignoring_case(target, "xml"); }

xml_declaration read_declaration(xml_scanner& scanner, const char*& p) {
  constexpr std::int64_t after_byte_order_mark = 3;
  const char* start = std::exchange(p, p + declaration_opener.size());
  xml_declaration declaration = declaration_reader(scanner, p).read();
  if (declaration.encoding == character_encoding::iso88591) {
    // A declaration at offset 3 follows a UTF-8 byte order mark, which contradicts ISO-8859-1.
    if (scanner.window().offset_of(start) == after_byte_order_mark)
      scanner.fail_parsing(between(start, p), wrong_encoding);
    // Switched only after the declaration has been read to its end. The result owns its strings,
    // so it does not depend on the window, and reading must go on from the returned pointer.
    p = scanner.window().switch_to_iso88591(p);
  }
  return declaration;
}

}  // namespace korvu::xml_prolog

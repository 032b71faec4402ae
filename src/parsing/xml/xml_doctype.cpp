// The document type declaration, which is checked for its outline and dropped. Only the names of
// the general entities that its internal subset declares are kept, so that references to others
// can be refused; an external subset or a parameter entity may declare any.

#include "parsing/xml/xml_prolog.hpp"

namespace korvu::xml_prolog {
namespace {

using xml_characters::skip_qname;

constexpr std::string_view place = "XML DOCTYPE";
constexpr std::string_view unterminated_subset = "XML DOCTYPE Declarations not terminated";

class doctype_reader {
 public:
  doctype_reader(xml_scanner& scanner, const char*& p) : scanner_(scanner), p_(p) {}

  void read() {
    if (!accept_white() || name().empty()) fail();
    p_ += name().size();
    if (accept_white()) {
      skip_external_identifier();
      accept_white();
    }
    if (accept("[")) {
      skip_internal_subset();
      accept_white();
    }
    if (!accept(">")) fail();
  }

 private:
  void skip_external_identifier() {
    const int literals = name() == "SYSTEM" ? 1 : name() == "PUBLIC" ? 2 : 0;
    if (literals != 0) {
      p_ += name().size();
      scanner_.declare_any_entity();
    }
    for (int i = 0; i < literals; ++i)
      if (!accept_white() || !accept_literal()) fail();
  }

  bool accept_literal() {
    constexpr std::string_view unterminated = "String not terminated";
    if (accept_section("'", "'", unterminated)) return true;
    // Two double quotes in a row stand for one.
    const bool is_literal = *p_ == '"';
    while (accept_section("\"", "\"", unterminated)) {
    }
    return is_literal;
  }

  void skip_internal_subset() {
    while (!accept("]")) {
      if (scanner_.window().is_end_of_input(p_)) scanner_.fail_unterminated(unterminated_subset);
      if (p_ == scanner_.window().limit()) p_ = scanner_.window().advance();
      if (accept("<!ENTITY")) {
        read_entity_name();
        continue;
      }
      if (*p_ == '%') scanner_.declare_any_entity();
      const bool was_section = accept_section("\"", "\"") || accept_section("'", "'") ||
                               accept_section("<!--", "-->") || accept_section("<?", "?>");
      if (!was_section) p_ = scanner_.skip_character(p_, place);
    }
  }

  // A parameter entity is declared with a "%" before its name.
  void read_entity_name() {
    if (!accept_white()) return;
    if (accept("%")) return;
    // Unlike a QName, the name of an entity may have a colon anywhere.
    const char* end = p_;
    const char* limit = scanner_.window().limit();
    while (end != limit && !whitespace::white(*end) && *end != '"' && *end != '\'' && *end != '>')
      ++end;
    scanner_.declare_entity(between(p_, end));
    p_ = end;
  }

  bool accept_section(std::string_view opener, std::string_view closer,
                      std::string_view unterminated = unterminated_subset) {
    if (!accept(opener)) return false;
    p_ = scanner_.scan_section(p_, {closer, place, unterminated}, [](std::string_view) {});
    return true;
  }

  bool accept(std::string_view text) {
    if (!looking_at(p_, text)) return false;
    p_ += text.size();
    return true;
  }

  bool accept_white() {
    const char* start = p_;
    p_ = xml_characters::skip_white(p_);
    return p_ != start;
  }

  std::string_view name() const { return between(p_, skip_qname(p_)); }

  [[noreturn]] void fail() {
    if (scanner_.window().is_end_of_input(p_))
      scanner_.fail_unterminated("XML DOCTYPE not terminated");
    if (scanner_.is_stream())
      throw error::query(error::Prototype_Error, "Wrong token in document type [SAX API]");
    const bool is_delimiter = std::string_view("[>\"'").find(*p_) != std::string_view::npos;
    scanner_.fail_syntax(is_delimiter ? std::string_view(p_, 1) : name());
  }

  xml_scanner& scanner_;
  const char*& p_;
};

}  // namespace

void skip_doctype(xml_scanner& scanner, const char*& p) {
  p += doctype_opener.size();
  doctype_reader(scanner, p).read();
}

}  // namespace korvu::xml_prolog

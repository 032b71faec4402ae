// The lexical level of a document: runs of character data, and the errors located in them.
//
// Positions are pointers into the window. A function that may move the window returns the
// position at which to go on; every older one is then invalid.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "foundations/error.hpp"
#include "foundations/function_ref.hpp"
#include "parsing/xml/characters.hpp"
#include "parsing/xml/input_window.hpp"

namespace korvu {

// The tree parser and the event stream word some errors differently.
enum class error_dialect { tree, stream };

// The numbers by which the event stream reports syntax errors.
enum class syntax_fault {
  attribute_value = 1,
  start_tag = 2,
  ends_in_start_tag = 3,
  start_tag_name = 4,
  ends_before_start_tag_name = 5,
  end_tag = 6,
  ends_in_end_tag = 7,
  misplaced_construct = 12,
  ends_after_encoding = 13,
  ends_after_version = 14,
  version_value = 15,
  ends_in_version = 16,
  version_keyword = 17,
  ends_before_version = 18,
};

// A construct that runs up to a closing delimiter and may hold a "<".
struct delimited_section {
  std::string_view closer;
  std::string_view name;  // for illegal characters
  std::string_view unterminated_message;
};

inline std::string_view between(const char* start, const char* end) {
  return {start, static_cast<std::size_t>(end - start)};
}

// `prefix` must not be longer than the lookahead.
inline bool looking_at(const char* p, std::string_view prefix) {
  return std::string_view(p, prefix.size()) == prefix;
}

class xml_scanner {
 public:
  // Text or an attribute value, as written.
  struct data_run {
    const char* end;
    bool has_character_reference;
  };

  xml_scanner(input_window input, error_dialect dialect)
      : window_(std::move(input)), dialect_(dialect) {}

  input_window& window() { return window_; }
  bool is_stream() const { return dialect_ == error_dialect::stream; }

  // Ends at the next "<".
  data_run scan_text(const char* p) {
    p = xml_characters::skip_plain(p, '&', ']');
    return *p == '<' ? data_run{p, false} : scan_rest_of_text(p);
  }
  // Ends at the closing quote.
  data_run scan_attribute_value(const char* p, char quote) {
    p = xml_characters::skip_plain(p, '&', quote);
    return *p == quote ? data_run{p, false} : scan_rest_of_value(p, quote);
  }
  // Hands the section's content to `take` in pieces. Returns the position after the closer.
  const char* scan_section(const char* p, const delimited_section& section,
                           function_ref<void(std::string_view)> take);
  const char* skip_character(const char* p, std::string_view place);

  // What the document type declares. Without one, only the predefined entities may be referred
  // to; where a declaration may lie outside the document, any entity may.
  void declare_entity(std::string_view name) { declared_entities_.emplace(name); }
  void declare_any_entity() { knows_all_entities_ = false; }

  finfo locate(std::int64_t start, std::int64_t end) const;
  finfo locate(std::string_view lexeme);

  [[noreturn]] void fail_lexing(std::string_view lexeme, std::string_view message);
  [[noreturn]] void fail_parsing(std::string_view lexeme, std::string_view message);
  [[noreturn]] void fail_illegal_character(const char* p, std::string_view place);
  [[noreturn]] void fail_syntax(std::string_view lexeme);
  [[noreturn]] void fail_syntax(std::string_view lexeme, syntax_fault fault);
  // At the end of the input: a syntax error and a lexical one.
  [[noreturn]] void fail_premature_end();
  [[noreturn]] void fail_unterminated(std::string_view message);
  // The input ends inside `construct`, for which the lexical level has no error of its own.
  [[noreturn]] void fail_truncated(std::string_view construct, syntax_fault fault);

 private:
  data_run scan_rest_of_text(const char* p);
  data_run scan_rest_of_value(const char* p, char quote);
  void scan_reference(data_run& run);
  void check_entity_declared(std::string_view reference);

  input_window window_;
  error_dialect dialect_;
  bool knows_all_entities_ = true;
  std::unordered_set<std::string> declared_entities_;
};

}  // namespace korvu

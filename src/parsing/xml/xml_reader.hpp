// The recogniser of XML documents, on which the tree parser and the event stream both stand.
//
// It hands out one piece of markup at a time, together with the text before it, and has checked
// that the document is well-formed up to there. The open elements are an explicit stack. Names,
// values and texts are views into the window, unless they had to be pieced together.
#pragma once

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundations/growable_array.hpp"
#include "parsing/xml/declared_prefixes.hpp"
#include "parsing/xml/references.hpp"
#include "parsing/xml/xml_markup.hpp"
#include "parsing/xml/xml_scanner.hpp"

namespace korvu {

enum class markup_kind {
  start_tag,
  empty_tag,
  end_tag,
  comment,
  processing_instruction,
  dropped,  // a comment or an instruction, when the settings do not ask for them
  end_of_document,
};

// A field that does not apply to the kind holds anything.
struct xml_token {
  markup_kind kind;
  std::string_view text_before;  // empty outside the root element
  std::string_view name;         // of a started element, or an instruction's target
  std::string_view content;      // of a comment or an instruction
  std::span<const xml_attribute> attributes;
};

class xml_reader {
 public:
  // Reads the XML declaration, if there is one.
  xml_reader(input_window input, error_dialect dialect);
  xml_reader(const xml_reader&) = delete;

  const std::optional<xml_declaration>& declaration() const { return declaration_; }
  std::size_t expected_size() { return scanner_.window().expected_size(); }
  bool is_inside_root() const { return !open_elements_.empty(); }

  // The token and its views are valid until the next call.
  const xml_token& next();
  const xml_token& current() const { return token_; }

 private:
  struct open_element {
    std::size_t name_size;
    std::int64_t offset;
  };

  void read_outside_root();
  bool read_comment_or_instruction();
  void read_text();
  std::string_view join_text(const char* start, const char* end);
  void read_section(const char* start, const delimited_section& section, markup_kind kind);

  void read_start_tag();
  const char* read_attribute(const char* name_start);
  void check_attributes_differ(const char* end);
  void check_declaration(std::string_view attribute, std::string_view prefix, std::string_view uri);
  void check_names(std::string_view tag);
  void check_expanded_names_differ(std::string_view tag);
  void read_end_tag();
  [[noreturn]] void fail_in_start_tag(const char* p, syntax_fault fault);
  [[noreturn]] void fail_in_end_tag(std::string_view expected_name);

  xml_scanner scanner_;
  const char* cursor_;
  const bool keeps_comments_;
  std::optional<xml_declaration> declaration_;
  bool has_seen_doctype_ = false;
  bool has_seen_root_ = false;

  growable_array<open_element> open_elements_;
  growable_array<char> open_names_;  // end to end
  declared_prefixes prefixes_;
  // Of the current start tag: the size of the element's prefix, 0 for none, and the attributes
  // with prefixes other than declarations.
  std::size_t element_prefix_size_ = 0;
  struct prefixed_attribute {
    std::size_t attribute;
    std::size_t prefix_size;
    std::string_view uri;
  };
  std::vector<prefixed_attribute> prefixed_;

  // The current token and what it points to, other than the window.
  xml_token token_{};
  std::vector<xml_attribute> attributes_;
  std::deque<std::string> rewritten_values_;
  references::text_joiner joined_text_;
  std::string target_;
  std::string content_;
};

}  // namespace korvu

/*
 * Finds where runs of text, attribute values and delimited sections end, and turns faults into
 * exceptions. The inline scans in the header deal with runs that hold nothing special and call the
 * loops here for the rest. Those loops pass one reference or unusual character at a time and then
 * skip ahead again. Of these scans, only scan_section advances the window. The dialect decides
 * whether a syntax error carries a place in the document or just a number.
 */
#include "parsing/xml/xml_scanner.hpp"

#include "parsing/xml/references.hpp"

namespace korvu {
namespace {

using xml_characters::skip_plain;

error::query stream_error(syntax_fault fault) {
  // Carries the enumerator's number and no location, so renumbering syntax_fault changes what
  // users see.
  return error::query(error::Prototype_Error,
                      "Parse error detected in SAX API " + std::to_string(static_cast<int>(fault)));
}

}  // namespace

xml_scanner::data_run xml_scanner::scan_rest_of_text(const char* p) {
  data_run run{p, false};
  for (; *run.end != '<'; run.end = skip_plain(run.end, '&', ']')) {
    if (*run.end == '&') {
      scan_reference(run);
    } else if (looking_at(run.end, "]]>")) {
      // Tested at each "]", so a single one passes as an ordinary character below. In "]]]>" the
      // first is stepped over and the match is found at the second.
      fail_lexing({run.end, 3},
                  "Use of the ']]>' sequence of characters is not allowed in element content");
    } else if (window_.is_end_of_input(run.end)) {
      // Has to precede skip_character, so that the end of the input is not taken for an illegal
      // character.
      fail_premature_end();
    } else {
      run.end = skip_character(run.end, "XML content");
    }
  }
  return run;
}

xml_scanner::data_run xml_scanner::scan_rest_of_value(const char* p, char quote) {
  data_run run{p, false};
  for (; *run.end != quote; run.end = skip_plain(run.end, '&', quote)) {
    if (*run.end == '&') {
      scan_reference(run);
    } else if (*run.end == '<') {
      // A "<" is an error here even inside quotes, so a value that lacks its closing quote often
      // fails at the next tag and not at the end of the input.
      fail_lexing({run.end, 1}, "Use of the '<' character not allowed in attribute content");
    } else if (window_.is_end_of_input(run.end)) {
      fail_unterminated("Attribute content not terminated");
    } else {
      run.end = skip_character(run.end, "attribute content");
    }
  }
  return run;
}

void xml_scanner::scan_reference(data_run& run) {
  const auto found = references::match_reference(between(run.end, window_.limit()));
  if (!found) fail_lexing({run.end, 1}, "The use of '&' is not allowed as stand-alone character");
  if (!found->is_legal())
    fail_lexing({run.end, found->length}, references::illegal_reference_message);
  // Legality is settled first. Only references without a code, such as "&foo;", are looked up
  // among the declared names, and not at all once declare_any_entity has been called.
  if (!found->code && knows_all_entities_) check_entity_declared({run.end, found->length});
  run.end += found->length;
  // Set and not cleared again, so one character reference is enough to mark the whole run for
  // rewriting by the caller.
  if (found->code) run.has_character_reference = true;
}

// References stay unexpanded, so one that nothing declares would be written back as it stands,
// and no reader would take the result.
void xml_scanner::check_entity_declared(std::string_view reference) {
  // Drops the "&" and the ";": "&foo;" has 5 characters, of which the 3 from index 1 are kept.
  const std::string_view name = reference.substr(1, reference.size() - 2);
  if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") return;
  if (declared_entities_.contains(std::string(name))) return;
  fail_lexing(reference, "Reference to the undeclared entity " + std::string(name));
}

const char* xml_scanner::scan_section(const char* p, const delimited_section& section,
                                      function_ref<void(std::string_view)> take) {
  const char stop = section.closer.front();
  for (const char* piece = p;;) {
    // skip_plain takes two characters to stop at; a section has just one, so it is passed twice.
    p = skip_plain(p, stop, stop);
    if (looking_at(p, section.closer)) {
      take(between(piece, p));
      return p + section.closer.size();
    }
    if (window_.is_end_of_input(p)) fail_unterminated(section.unterminated_message);
    if (p == window_.limit()) {
      // The piece must be handed out before advance() invalidates it, so `take` has to copy what
      // it wants to keep. It may be called several times, also with an empty piece.
      take(between(piece, p));
      piece = p = window_.advance();
    }
    // A character that merely begins like the closer, as the "]" in "a]b", is passed here and
    // stays in the current piece.
    p = skip_character(p, section.name);
  }
}

const char* xml_scanner::skip_character(const char* p, std::string_view place) {
  const std::size_t length = xml_characters::xml_char_length({p, xml_characters::lookahead});
  // A length of 0 marks a character that XML does not allow; going on with it would leave the
  // calling loops stuck.
  if (length == 0) fail_illegal_character(p, place);
  return p + length;
}

finfo xml_scanner::locate(std::int64_t start, std::int64_t end) const {
  return {intern_file_name(window_.file_name()), start, end};
}

finfo xml_scanner::locate(std::string_view lexeme) {
  // Pointers become offsets in the document at once, so a location stays meaningful after the
  // window has moved.
  const std::int64_t start = window_.offset_of(lexeme.data());
  return locate(start, window_.offset_of(lexeme.data() + lexeme.size()));
}

void xml_scanner::fail_lexing(std::string_view lexeme, std::string_view message) {
  throw error::query(error::Lexing_Error, locate(lexeme), std::string(message));
}

void xml_scanner::fail_parsing(std::string_view lexeme, std::string_view message) {
  throw error::query(error::Parsing_Error, locate(lexeme), std::string(message));
}

void xml_scanner::fail_illegal_character(const char* p, std::string_view place) {
  const std::string quoted{'\'', window_.written_byte(p), '\''};
  fail_lexing({p, 1}, "Illegal character " + quoted + " in " + std::string(place));
}

void xml_scanner::fail_syntax(std::string_view lexeme) {
  fail_parsing(lexeme, window_.is_file() ? "Parse error in XML document " + window_.file_name()
                                         : "Parse error in XML string");
}

void xml_scanner::fail_syntax(std::string_view lexeme, syntax_fault fault) {
  // The stream gets the number and loses the place; the tree parser gets the place and loses the
  // number.
  if (is_stream()) throw stream_error(fault);
  fail_syntax(lexeme);
}

// An empty range at the limit, since there is no character left to point at.
void xml_scanner::fail_premature_end() { fail_syntax(between(window_.limit(), window_.limit())); }

void xml_scanner::fail_unterminated(std::string_view message) {
  fail_lexing(between(window_.limit(), window_.limit()), message);
}

void xml_scanner::fail_truncated(std::string_view construct, syntax_fault fault) {
  if (is_stream()) throw stream_error(fault);
  fail_unterminated(std::string(construct) + " not terminated");
}

}  // namespace korvu

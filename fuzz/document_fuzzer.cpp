// The input is a document. The two readers must agree on it, and what is written must read back.
#include <vector>

#include "datamodel/load.hpp"
#include "datamodel/serialization.hpp"
#include "foundations/conf.hpp"
#include "fuzzing.hpp"

namespace korvu::fuzzing {
namespace {

// Both readers' findings are spelled alike, with a NUL between the pieces.
void note(std::string& log, char kind, std::string_view name, std::string_view text = {}) {
  // The NULs keep the pieces apart: name "ab" with text "c" cannot be logged like name "a" with
  // text "bc".
  log.append(1, kind).append(name).append(1, '\0').append(text).append(1, '\0');
}

// Walks depth first, with a stack of sibling lists in place of recursion. An element with one
// attribute and one text gives the marks ( @ " ) and then a last ) for the document's own list.
std::string log_of_tree(std::string_view text) {
  const parsed_document document = parseutil::parseXMLString(text);
  std::string log;
  std::vector<xml_nodes> open{document.children()};
  while (!open.empty()) {
    if (open.back().empty()) {
      open.pop_back();
      log += ')';
      continue;
    }
    const xml_node next = open.back().front();
    open.back().pop_front();
    if (next.kind() == ElementNode) {
      note(log, '(', next.element_name().string());
      for (const xml_node attribute : next.attributes()) {
        note(log, '@', attribute.attribute_name().string(), attribute.text());
      }
      open.push_back(next.children());
    } else if (next.kind() == ProcessingInstructionNode) {
      note(log, '?', next.target(), next.text());
    } else {
      note(log, next.kind() == TextNode ? '"' : '!', next.text());
    }
  }
  return log;
}

std::string log_of_stream(std::string_view text) {
  event_stream events = sax::open_xml_stream_from_string(text);
  std::string log;
  while (const sax_event* event = events.next_event()) {
    switch (event->kind) {
      case SaxStartDocument: break;
      // The end of the document is marked too, to match the ) that the tree walk logs when its
      // outermost list runs out.
      case SaxEndDocument:
      case SaxEndElement: log += ')'; break;
      case SaxStartElement:
        note(log, '(', event->name);
        for (const xml_attribute& attribute : event->attributes) {
          note(log, '@', attribute.name, attribute.value);
        }
        break;
      case SaxProcessingInstruction: note(log, '?', event->name, event->text); break;
      case SaxComment: note(log, '!', event->text); break;
      case SaxCharacters:
        // Each non-empty run gets its own mark, so both readers must also split text at the same
        // points.
        if (!event->text.empty()) note(log, '"', event->text);
    }
  }
  return log;
}

std::string rewritten(std::string_view text) {
  event_stream events = sax::open_xml_stream_from_string(text);
  return datamodel::serialize_value("", load::load_xml_document_from_sax({}, events));
}

}  // namespace

void try_input(std::string_view input) {
  conf::global_settings& settings = conf::settings();
  // The settings outlive a call, and the last part below leaves both off, so each input has to
  // switch them on again.
  settings.pi_and_comments_on = settings.xquery_whitespace_on = true;
  // Two refusals count as agreement, but a refusal by one reader alone aborts.
  require_same("the readers agree", unless_refused([&] { return log_of_tree(input); }),
               unless_refused([&] { return log_of_stream(input); }));
  if (const auto written = unless_refused([&] { return rewritten(input); })) {
    // Since written holds a value here, a refused second pass differs from it and aborts as well.
    require_same("the output reads back", written,
                 unless_refused([&] { return rewritten(*written); }));
  }

  // The default way: without white space and comments, and indented.
  settings.pi_and_comments_on = settings.xquery_whitespace_on = false;
  const auto indented = unless_refused([&] {
    return datamodel::serialize_value(
        "", load::load_xml_document({}, parseutil::parseXMLString(input, blank_texts::strip)));
  });
  // Only a second reading is required here, not equal output. A value never equals nullopt, so the
  // call inside always prints the text and aborts.
  if (indented && !unless_refused([&] { return rewritten(*indented); })) {
    require_same("the indented output is well-formed", indented, std::nullopt);
  }
}

}  // namespace korvu::fuzzing

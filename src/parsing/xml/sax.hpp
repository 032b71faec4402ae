// Reads an XML document as a stream of events, which are pulled one at a time.
//
// A stream accepts the documents that the tree parser accepts and gives the same text. Its memory
// depends on the depth of the document and on its longest token, not on its size.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "parsing/xml/xml_markup.hpp"
#include "parsing/xml/xml_scanner.hpp"

namespace korvu {

enum class sax_event_kind {
  SaxStartDocument,
  SaxEndDocument,
  SaxStartElement,
  SaxEndElement,
  SaxProcessingInstruction,
  SaxComment,
  SaxCharacters,  // one, possibly empty, before each piece of markup inside the root element
};
using enum sax_event_kind;

// The views are valid until the next event is pulled.
struct sax_event {
  sax_event_kind kind;
  std::string_view name = {};  // a started element's, as written, or an instruction's target
  std::string_view text = {};  // of characters, a comment or an instruction
  std::span<const xml_attribute> attributes = {};
};

class xml_reader;

class event_stream {
 public:
  explicit event_stream(std::unique_ptr<xml_reader> reader);
  event_stream(event_stream&&) noexcept;
  ~event_stream();

  // Null after the end of the document, and after a failure. Either closes the file.
  const sax_event* next_event();
  // As next_event, but the end of the stream is an error.
  const sax_event& next_xml_event();

  // The document's size in bytes; 0 if it is not known.
  std::size_t expected_size() const;

  // Each pulls one event, which must be the one it names.
  std::optional<xml_declaration> get_start_document();
  void get_end_document();

 private:
  enum class stage { start, between_tokens, markup, end_of_empty_tag, finished };

  void read_token();
  void deliver_markup();
  void close();

  std::unique_ptr<xml_reader> reader_;
  stage stage_ = stage::start;
  sax_event event_{};
};

namespace sax {

// A reader that stands in for the tree parser asks for its wording of errors.
event_stream open_xml_stream_from_file(const std::string& file_name,
                                       error_dialect dialect = error_dialect::stream);
// The text must outlive the stream.
event_stream open_xml_stream_from_string(std::string_view text,
                                         error_dialect dialect = error_dialect::stream);

}  // namespace sax
}  // namespace korvu

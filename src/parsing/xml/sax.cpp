/*
 * Turns the tokens of an xml_reader into events, at most one for each pull. Inside the root
 * element a token yields its text first and its markup on the next pull, and an empty tag adds an
 * end event after that; `stage_` remembers what is still owed. The reader is released at the end
 * of the document or on a failed read, and the stream then stays finished.
 */
#include "parsing/xml/sax.hpp"

#include "parsing/xml/xml_reader.hpp"

namespace korvu {

event_stream::event_stream(std::unique_ptr<xml_reader> reader) : reader_(std::move(reader)) {}
// Defaulted here and not in the header, where xml_reader is incomplete and a unique_ptr to it
// could not be destroyed.
event_stream::event_stream(event_stream&&) noexcept = default;
event_stream::~event_stream() = default;

const sax_event* event_stream::next_event() {
  // Presets the stage that reads a new token; the functions called below override it when the
  // current token has more to deliver or the stream ends.
  switch (std::exchange(stage_, stage::between_tokens)) {
    case stage::start: event_ = {SaxStartDocument}; break;
    case stage::between_tokens: read_token(); break;
    case stage::markup: deliver_markup(); break;
    case stage::end_of_empty_tag: event_ = {SaxEndElement}; break;
    case stage::finished: close(); return nullptr;
  }
  return &event_;
}

const sax_event& event_stream::next_xml_event() {
  const sax_event* event = next_event();
  if (!event) throw error::query(error::Internal_Error, "The event stream has ended");
  return *event;
}

std::size_t event_stream::expected_size() const { return reader_ ? reader_->expected_size() : 0; }

std::optional<xml_declaration> event_stream::get_start_document() {
  if (next_xml_event().kind != SaxStartDocument)
    throw error::query(error::Internal_Error, "Was expecting a start document event");
  // The start event reads no token, so the reader is still open here.
  return reader_->declaration();
}

void event_stream::get_end_document() {
  if (next_xml_event().kind != SaxEndDocument)
    throw error::query(error::Internal_Error, "Was expecting an end document event");
}

void event_stream::read_token() {
  // Asked before `next`, since reading the token may itself enter or leave the root element.
  const bool is_content = reader_->is_inside_root();
  try {
    while (reader_->next().kind == markup_kind::dropped && !is_content) {
    }
  } catch (...) {
    close();
    throw;
  }
  if (!is_content) return deliver_markup();
  const xml_token& token = reader_->current();
  event_ = {.kind = SaxCharacters, .text = token.text_before};
  // Dropped markup has no event of its own, so the next pull reads on. If the comment in
  // "a<!--x-->b" is dropped, "a" and "b" come as two events in a row.
  if (token.kind != markup_kind::dropped) stage_ = stage::markup;
}

void event_stream::deliver_markup() {
  const xml_token& token = reader_->current();
  switch (token.kind) {
    // The end event follows on the next pull, without reading another token.
    case markup_kind::empty_tag: stage_ = stage::end_of_empty_tag; [[fallthrough]];
    case markup_kind::start_tag:
      event_ = {.kind = SaxStartElement, .name = token.name, .attributes = token.attributes};
      break;
    case markup_kind::end_tag: event_ = {SaxEndElement}; break;
    case markup_kind::comment: event_ = {.kind = SaxComment, .text = token.content}; break;
    case markup_kind::processing_instruction:
      event_ = {SaxProcessingInstruction, token.name, token.content};
      break;
    case markup_kind::dropped: break;
    case markup_kind::end_of_document:
      // This event holds no views, so the reader can go at once.
      event_ = {SaxEndDocument};
      close();
      break;
  }
}

void event_stream::close() {
  stage_ = stage::finished;
  reader_.reset();
}

namespace sax {

event_stream open_xml_stream_from_file(const std::string& file_name, error_dialect dialect) {
  return event_stream(std::make_unique<xml_reader>(input_window::of_file(file_name), dialect));
}

event_stream open_xml_stream_from_string(std::string_view text, error_dialect dialect) {
  return event_stream(std::make_unique<xml_reader>(input_window::of_text(text), dialect));
}

}  // namespace sax
}  // namespace korvu

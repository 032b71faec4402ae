/*
 * Pulls tokens from an xml_reader and appends them to a flat tree, with a fresh tree_parser for
 * each document. A token carries the text that stood before its markup, so the loop settles that
 * text first and adds the markup after it. Text on both sides of dropped markup is gathered into
 * one node. While strip_ is set, blank texts are left out; an xml:space attribute may flip it when
 * an element opens, and closing that element flips it back.
 */
#include "parsing/xml/parse_xml.hpp"

#include <vector>

#include "parsing/xml/flat_tree_builder.hpp"
#include "parsing/xml/name_cache.hpp"
#include "parsing/xml/xml_reader.hpp"

namespace korvu {
namespace {

class tree_parser {
 public:
  tree_parser(input_window input, blank_texts blanks)
      : reader_(std::move(input), error_dialect::tree),
        may_strip_(blanks == blank_texts::strip && !conf::settings().xml_whitespace_on),
        strip_(may_strip_) {}

  parsed_document parse() {
    builder_.expect(reader_.expected_size());
    for (;;) {
      const xml_token& token = reader_.next();
      if (token.kind == markup_kind::dropped) {
        unfinished_text_ += token.text_before;
        continue;
      }
      // Has to run before the markup is added: the text belongs in front of it, and strip_ must
      // still be the flag of the element around the text.
      finish_text(token.text_before);
      if (token.kind == markup_kind::end_of_document)
        return {reader_.declaration(), builder_.finish()};
      add_markup(token);
    }
  }

 private:
  void finish_text(std::string_view text) {
    // From here `text` may view unfinished_text_, which is therefore cleared only after the
    // builder has been given the text. If the comment in "a<!--x-->b" is dropped, "b" arrives here
    // and "ab" is stored.
    if (!unfinished_text_.empty()) text = unfinished_text_ += text;
    if (!(strip_ ? whitespace::whitespace_only(text) : text.empty())) builder_.add_text(text);
    if (!unfinished_text_.empty()) unfinished_text_.clear();
  }

  void add_markup(const xml_token& token) {
    if (token.kind == markup_kind::end_tag) {
      close_element();
    } else if (token.kind == markup_kind::comment) {
      builder_.add_comment(token.content);
    } else if (token.kind == markup_kind::processing_instruction) {
      builder_.add_processing_instruction(token.name, token.content);
    } else {
      open_element(token);
      if (token.kind == markup_kind::empty_tag) close_element();
    }
  }

  void open_element(const xml_token& tag) {
    builder_.open_element(element_names_.intern(tag.name).id);
    ++depth_;
    for (const xml_attribute& attribute : tag.attributes) {
      builder_.add_attribute(attribute_names_.intern(attribute.name).id, attribute.value);
      // A wrong value is the loader's to report, once the document is known to be well-formed.
      if (attribute.name == "xml:space" && may_strip_ && strip_ != (attribute.value == "default")) {
        // Any value but "default" counts as "preserve". The first "preserve" under a set flag
        // clears it and notes the depth; another one nested inside changes nothing and notes
        // nothing.
        strip_ = !strip_;
        strip_changes_.push_back(depth_);
      }
    }
  }

  void close_element() {
    builder_.close_element();
    // The comparison sees the depth of the element being closed, before the decrement. Only real
    // changes are noted, so one flip restores the parent's flag.
    if (strip_changes_.back() == depth_--) {
      strip_ = !strip_;
      strip_changes_.pop_back();
    }
  }

  xml_reader reader_;
  flat_tree_builder builder_;
  name_cache<name_role::element> element_names_;
  name_cache<name_role::attribute> attribute_names_;
  std::string unfinished_text_;  // what stood before dropped markup

  // Declared before strip_, which is initialised from it: members are initialised in the order of
  // their declaration.
  const bool may_strip_;
  bool strip_;
  std::size_t depth_ = 0;
  // The 0 at the bottom matches no element, as their depths start at 1, and keeps back() valid
  // when nothing has changed.
  std::vector<std::size_t> strip_changes_{0};  // the depths of the open elements that changed it
};

}  // namespace

xml_node parsed_document::root() const {
  // The loop has no test for the end, so it relies on an element being among the children.
  xml_nodes nodes = children();
  while (nodes.front().kind() != ElementNode) nodes.pop_front();
  return nodes.front();
}

namespace parseutil {

parsed_document parseXML(const std::string& file_name, blank_texts blanks) {
  return tree_parser(input_window::of_file(file_name), blanks).parse();
}

parsed_document parseXMLString(std::string_view text, blank_texts blanks) {
  return tree_parser(input_window::of_text(text), blanks).parse();
}

}  // namespace parseutil
}  // namespace korvu

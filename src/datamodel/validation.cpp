// Loads a document from its events while checking it against a schema, so that no parsed tree is
// held beside the one that it builds.
//
// Each open element keeps the state of its content model. An element with element or mixed content
// is built as its events come. An element with simple or empty content has nothing but texts,
// comments and instructions inside, and its value needs all of its text, so it waits, with its
// attributes and children, until its end. At most one element waits at a time, and the texts
// between two pieces of markup are gathered into one, as a parser would give them.
#include "datamodel/validation.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "datamodel/tree_builder.hpp"
#include "datamodel/validation/content_automaton.hpp"
#include "datamodel/validation/declared_content.hpp"
#include "foundations/conf.hpp"
#include "foundations/values/canonical_text.hpp"
#include "foundations/whitespace.hpp"
#include "parsing/xml/name_cache.hpp"
#include "parsing/xml/xml_astutil.hpp"

namespace korvu::validation {
namespace {

using xml_astutil::resolved_attribute;

struct held_leaf {
  node_kind kind;
  std::string target;  // of a processing instruction
  std::string text;
};

// An element with simple or empty content, until its end. The views of `attributes` lie in
// `values`, which never grows once they are made.
struct waiting_element {
  relem_symbol name;
  std::vector<std::pair<std::string, std::string>> declarations;  // prefix and URI
  std::vector<std::string> values;
  std::vector<resolved_attribute> attributes;
  std::string text;  // all of it, white space included
  std::vector<held_leaf> children;
};

class validator {
 public:
  explicit validator(const schema& types) : types_(types), automaton_(types) {}

  // Without a root, the content of the document is the element that it has at its root.
  ref<const tree> validate(std::optional<relem_symbol> root, const any_uri& uri,
                           event_stream& events);

 private:
  // The document, or an element whose end has not been reached.
  struct open_node {
    content_model_kind kind;
    content_state* state;  // null at the top until the root element is known
    bool strip;
    declared_content* declared = nullptr;
  };

  bool may_drop(std::string_view text) const {
    return open_.back().strip && !conf::settings().xml_whitespace_on &&
           whitespace::whitespace_only(text);
  }
  [[noreturn]] void reject_content_of_empty() const {
    reject("Non empty element: " + waiting_->name.prefix_string() +
           " matched against empty element model");
  }

  void validate_text();
  void validate_leaf(node_kind kind, std::string_view target, std::string_view text);
  void start_element(const sax_event& start, event_stream& events);
  declared_content& match_element(relem_symbol name);
  // A namespace declaration that the document makes on an element: its prefix and URI.
  using declaration = std::pair<std::string_view, std::string_view>;
  void add_element(relem_symbol name, std::span<const declaration> declarations,
                   std::span<const resolved_attribute> attributes, declared_content& declared);
  void add_attributes(std::span<const resolved_attribute> attributes,
                      std::span<const atomic_value> values);
  void add_value(const atomic_value& value, bool is_spelled_by_text);
  void reject_element_in_value(event_stream& events);
  void end_content();
  void end_waiting_element(declared_content& declared, content_model_kind kind);

  const schema& types_;
  namespace_scopes scopes_;
  content_automaton automaton_;
  std::unordered_map<const model*, declared_content> declarations_;
  name_cache<name_role::element> element_names_;
  name_cache<name_role::attribute> attribute_names_;
  tree_builder builder_;
  std::vector<open_node> open_;
  std::string text_;  // the characters since the last piece of markup
  std::optional<waiting_element> waiting_;
  text_arena texts_;
};

ref<const tree> validator::validate(std::optional<relem_symbol> root, const any_uri& uri,
                                    event_stream& events) {
  events.get_start_document();
  builder_.expect(events.expected_size());
  builder_.open_document(uri);
  content_state* top = root ? &automaton_.state_of(fmkmodel(ElementRef{*root})) : nullptr;
  open_.push_back({ElementContent, top, true});
  while (!open_.empty()) {
    const sax_event& event = events.next_xml_event();
    if (event.kind == SaxCharacters) {
      text_ += event.text;
      continue;
    }
    validate_text();
    switch (event.kind) {
      case SaxStartElement: start_element(event, events); break;
      case SaxComment: validate_leaf(CommentNode, {}, event.text); break;
      case SaxProcessingInstruction:
        validate_leaf(ProcessingInstructionNode, event.name, event.text);
        break;
      default: end_content(); break;
    }
  }
  builder_.keep_absent_default();
  return std::move(builder_).finish(nodeids::new_docid());
}

void validator::validate_text() {
  if (text_.empty()) return;
  const std::string text = std::exchange(text_, {});
  open_node& parent = open_.back();
  switch (parent.kind) {
    case ElementContent:
      if (whitespace::whitespace_only(text)) return;
      reject("Text in a non-mixed content element of type: " + model_text(parent.state->model));
    case MixedContent: {
      if (may_drop(text)) return;
      const transition& step = automaton_.step(*parent.state, {label_kind::text});
      if (step.matches == 0) reject("No matching type for text node \"" + text + '"');
      if (step.matches > 1)
        reject("Non deterministic content model:" + model_text(parent.state->model));
      parent.state = step.next;
      return builder_.add_text(text);
    }
    case SimpleContent:
      waiting_->text += text;
      if (!may_drop(text)) waiting_->children.push_back({TextNode, {}, text});
      return;
    case EmptyContent: reject_content_of_empty();
  }
}

void validator::validate_leaf(node_kind kind, std::string_view target, std::string_view text) {
  if (open_.back().kind == EmptyContent) reject_content_of_empty();
  if (waiting_) return waiting_->children.push_back({kind, std::string(target), std::string(text)});
  if (kind == CommentNode) return builder_.add_leaf(CommentNode, 0, text);
  builder_.add_named_leaf(kind, target, text);
}

void validator::start_element(const sax_event& start, event_stream& events) {
  const open_node& parent = open_.back();
  if (parent.kind == SimpleContent) reject_element_in_value(events);
  if (parent.kind == EmptyContent) reject_content_of_empty();

  bool strip = parent.strip;
  scopes_.enter_element();
  std::vector<declaration> declarations;
  for (const xml_attribute& attribute : start.attributes) {
    if (const auto prefix = xml_astutil::declared_prefix(attribute.name)) {
      scopes_.declare(*prefix, attribute.value);
      declarations.emplace_back(*prefix, attribute.value);
    } else if (attribute.name == "xml:space") {
      strip = xml_astutil::strip_flag_of(attribute.value);
    }
  }
  const relem_symbol name = scopes_.resolve(element_names_.intern(start.name));
  if (!parent.state) {
    require_declared_root(types_, name, start.name);
    open_.back().state = &automaton_.state_of(fmkmodel(ElementRef{name}));
  }
  declared_content& declared = match_element(name);

  std::vector<resolved_attribute> attributes;
  for (const xml_attribute& attribute : start.attributes) {
    if (xml_astutil::declared_prefix(attribute.name) || attribute.name == "xml:space") continue;
    attributes.push_back(
        {scopes_.resolve(attribute_names_.intern(attribute.name)), attribute.value});
  }
  const content_model_kind kind = declared.kind();
  if (kind == SimpleContent || kind == EmptyContent) {
    waiting_element& waiting = waiting_.emplace();
    waiting.name = name;
    waiting.declarations.assign(declarations.begin(), declarations.end());
    for (const resolved_attribute& attribute : attributes)
      waiting.values.emplace_back(attribute.value);
    for (std::size_t i = 0; i < attributes.size(); ++i)
      waiting.attributes.push_back({attributes[i].name, waiting.values[i]});
  } else {
    add_element(name, declarations, attributes, declared);
  }
  open_.push_back({kind, &automaton_.state_of(declared.content()), strip, &declared});
}

declared_content& validator::match_element(relem_symbol name) {
  content_state*& state = open_.back().state;
  const transition& step = automaton_.step(*state, unit_symbol::of(name));
  if (step.matches == 0) reject("No matching type for element: " + name.prefix_string());
  if (step.matches > 1 || !step.content) {
    reject("Non deterministic content model for element: " + name.prefix_string());
  }
  state = step.next;
  return declarations_.try_emplace(step.content.get(), types_, step.content).first->second;
}

void validator::add_element(relem_symbol name, std::span<const declaration> declarations,
                            std::span<const resolved_attribute> attributes,
                            declared_content& declared) {
  const std::vector<atomic_value> values =
      declared.validate_attributes(scopes_, attributes, texts_);
  builder_.open_element(name);
  for (const auto& [prefix, uri] : declarations) builder_.add_declaration(prefix, uri);
  add_attributes(attributes, values);
}

void validator::add_attributes(std::span<const resolved_attribute> attributes,
                               std::span<const atomic_value> values) {
  for (std::size_t position = 0; position < values.size(); ++position) {
    builder_.add_leaf(AttributeNode, attributes[position].name.id, attributes[position].value);
    add_value(values[position], true);
  }
}

// A value that the node's own text spells is read from that text again when it is asked for,
// unless its reading needs the namespaces in force here.
void validator::add_value(const atomic_value& value, bool is_spelled_by_text) {
  if (is_spelled_by_text && value.type() != AtomicQName) {
    return builder_.add_reread_value(value.type());
  }
  builder_.add_value(value);
}

// The element's value and attributes are looked at first, and its value holds all of its text, also
// that after the misplaced child.
void validator::reject_element_in_value(event_stream& events) {
  for (int depth = 1; depth >= 0;) {
    const sax_event& event = events.next_xml_event();
    if (event.kind == SaxStartElement) ++depth;
    if (event.kind == SaxEndElement) --depth;
    if (event.kind == SaxCharacters && depth == 0) waiting_->text += event.text;
  }
  const open_node& parent = open_.back();
  parent.declared->extract_value_from_text(scopes_, waiting_->text, texts_);
  parent.declared->validate_attributes(scopes_, waiting_->attributes, texts_);
  reject("Element in a value content element of type: " + model_text(parent.state->model));
}

void validator::end_content() {
  const open_node ended = open_.back();
  if (ended.kind == SimpleContent || ended.kind == EmptyContent) {
    end_waiting_element(*ended.declared, ended.kind);
  } else {
    if (!automaton_.is_final(*ended.state)) {
      reject("Reached end of element content on non-empty type: " + model_text(ended.state->model));
    }
    builder_.close();
  }
  open_.pop_back();
  if (!open_.empty()) scopes_.leave_element();
}

void validator::end_waiting_element(declared_content& declared, content_model_kind kind) {
  const waiting_element element = *std::exchange(waiting_, std::nullopt);
  std::optional<atomic_value> value;
  if (kind == SimpleContent)
    value = declared.extract_value_from_text(scopes_, element.text, texts_);
  const std::vector<atomic_value> values =
      declared.validate_attributes(scopes_, element.attributes, texts_);
  builder_.open_element(element.name);
  for (const auto& [prefix, uri] : element.declarations) builder_.add_declaration(prefix, uri);
  // Without other children, the element gets the text of its value, even an empty one; so a string
  // that is all white space keeps its text, although the walk passes over it.
  const std::string added =
      value && element.children.empty() ? datatypes::serialize_atomic_value(*value) : "";
  if (value) {
    const bool has_one_text = element.children.size() == 1 && element.children[0].kind == TextNode;
    const bool spells_value = element.children.empty()
                                  ? added == element.text
                                  : has_one_text && element.children[0].text == element.text;
    add_value(*value, spells_value);
  }
  add_attributes(element.attributes, values);
  for (const held_leaf& child : element.children) {
    if (child.kind == TextNode) {
      builder_.add_text(child.text);
    } else if (child.kind == CommentNode) {
      builder_.add_leaf(CommentNode, 0, child.text);
    } else {
      builder_.add_named_leaf(child.kind, child.target, child.text);
    }
  }
  if (value && element.children.empty()) builder_.add_leaf(TextNode, 0, added);
  builder_.close();
}

}  // namespace

sequence validate_document(const schema& types, const any_uri& uri, event_stream& events) {
  if (!types.root) reject("Cannot validate against a schema without a root");
  return item(*validator(types).validate(*types.root, uri, events), 0);
}

sequence validate_document_at_its_root(const schema& types, const any_uri& uri,
                                       event_stream& events) {
  return item(*validator(types).validate(std::nullopt, uri, events), 0);
}

void require_declared_root(const schema& types, relem_symbol root, std::string_view written) {
  if (!types.find(root)) {
    throw error::query(error::Wrong_Args,
                       "Unknown schema element in validate:" + std::string(written));
  }
}

}  // namespace korvu::validation

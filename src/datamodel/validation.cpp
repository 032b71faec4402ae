#include "datamodel/validation.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "datamodel/tree_builder.hpp"
#include "datamodel/validation/content_automaton.hpp"
#include "datamodel/validation/declared_content.hpp"
#include "foundations/values/canonical_text.hpp"
#include "parsing/xml/xml_astutil.hpp"

namespace korvu::validation {
namespace {

std::string gather_full_text_content(xml_nodes children) {
  std::string text;
  for (const xml_node child : children) {
    if (child.kind() == TextNode) text += child.text();
  }
  return text;
}

bool has_children_to_load(const xml_astutil::entered_element& element) {
  xml_nodes children = element.children;
  return xml_astutil::get_next_xml_node(element.strip, children).has_value();
}

class validator {
 public:
  validator(const nsenv& environment, const schema& types)
      : types_(types), scopes_(environment), automaton_(types) {}

  ref<const tree> validate(relem_symbol root, const any_uri& uri, xml_nodes children);

 private:
  // The document, or an element whose end has not been reached.
  struct open_node {
    content_model_kind kind;
    content_state* state;
    xml_nodes rest;
    bool strip;
  };

  void validate_child(xml_node child);
  void validate_text(std::string_view text);
  void start_element(xml_node element);
  declared_content& match_element(relem_symbol name);
  void add_element(const xml_astutil::entered_element& element, declared_content& declared);
  void end_content();

  const schema& types_;
  namespace_scopes scopes_;
  content_automaton automaton_;
  std::unordered_map<const model*, declared_content> declarations_;
  tree_builder builder_;
  std::vector<open_node> open_;
};

ref<const tree> validator::validate(relem_symbol root, const any_uri& uri, xml_nodes children) {
  builder_.open_document(uri);
  open_.push_back(
      {ElementContent, &automaton_.state_of(fmkmodel(ElementRef{root})), children, true});
  while (!open_.empty()) {
    open_node& parent = open_.back();
    const std::optional<xml_node> child =
        parent.kind == ElementContent ? xml_astutil::get_next_xml_node_no_whitespace(parent.rest)
                                      : xml_astutil::get_next_xml_node(parent.strip, parent.rest);
    child ? validate_child(*child) : end_content();
  }
  return std::move(builder_).finish(nodeids::new_docid());
}

void validator::validate_child(xml_node child) {
  switch (child.kind()) {
    case ElementNode: return start_element(child);
    case TextNode: return validate_text(child.text());
    case CommentNode: return builder_.add_leaf(CommentNode, 0, child.text());
    default: return builder_.add_named_leaf(child.kind(), child.target(), child.text());
  }
}

void validator::validate_text(std::string_view text) {
  open_node& parent = open_.back();
  const model_ptr& expected = parent.state->model;
  if (parent.kind == ElementContent) {
    reject("Text in a non-mixed content element of type: " + model_text(expected));
  }
  if (parent.kind == MixedContent) {
    const transition& step = automaton_.step(*parent.state, {label_kind::text});
    if (step.matches == 0) reject("No matching type for text node \"" + std::string(text) + '"');
    if (step.matches > 1) reject("Non deterministic content model:" + model_text(expected));
    parent.state = step.next;
  }
  builder_.add_text(text);
}

void validator::start_element(xml_node element) {
  const open_node& parent = open_.back();
  if (parent.kind == SimpleContent) {
    reject("Element in a value content element of type: " + model_text(parent.state->model));
  }
  const auto entered = xml_astutil::step_within_xml_element(scopes_, parent.strip, element);
  declared_content& declared = match_element(entered.name);
  if (declared.kind() == EmptyContent && !entered.children.empty()) {
    reject("Non empty element: " + entered.name.prefix_string() +
           " matched against empty element model");
  }
  add_element(entered, declared);
  open_.push_back(
      {declared.kind(), &automaton_.state_of(declared.content()), entered.children, entered.strip});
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

void validator::add_element(const xml_astutil::entered_element& element,
                            declared_content& declared) {
  builder_.open_element(element.name);
  for (const auto& [prefix, uri] : element.declarations) builder_.add_declaration(prefix, uri);
  std::optional<atomic_value> value;
  if (declared.kind() == SimpleContent) {
    value = declared.extract_value_from_text(scopes_, gather_full_text_content(element.children));
    builder_.add_value(*value);
  }
  const std::vector<atomic_value> values =
      declared.validate_attributes(scopes_, element.attributes);
  for (std::size_t position = 0; position < values.size(); ++position) {
    const xml_astutil::resolved_attribute& attribute = element.attributes[position];
    builder_.add_leaf(AttributeNode, attribute.name.id, attribute.value);
    builder_.add_value(values[position]);
  }
  // A string that is all white space keeps its text, although the walk passes over it.
  if (value && !has_children_to_load(element)) {
    builder_.add_text(datatypes::serialize_atomic_value(*value));
  }
}

void validator::end_content() {
  const open_node& ended = open_.back();
  const bool holds_elements = ended.kind == ElementContent || ended.kind == MixedContent;
  if (holds_elements && !automaton_.is_final(*ended.state)) {
    reject("Reached end of element content on non-empty type: " + model_text(ended.state->model));
  }
  builder_.close();
  open_.pop_back();
  if (!open_.empty()) scopes_.leave_element();
}

}  // namespace

sequence validate_document(const nsenv& environment, const schema& types, const any_uri& uri,
                           const parsed_document& document) {
  if (!types.root) reject("Cannot validate against a schema without a root");
  return item(*validator(environment, types).validate(*types.root, uri, document.children()), 0);
}

}  // namespace korvu::validation

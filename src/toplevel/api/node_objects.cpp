// The classes of nodes, and the functions that read nodes through them.
//
// What a host supplies is checked here, because the serialiser writes names, comments and
// processing instructions as they stand.
#include "datamodel/axes.hpp"
#include "datamodel/constructors.hpp"
#include "datamodel/node_names.hpp"
#include "datamodel/node_values.hpp"
#include "foundations/error.hpp"
#include "foundations/names/qname_lexer.hpp"
#include "toplevel/api/boundary.hpp"

namespace korvu::api {
namespace {

// The builder's checks run inside for_host, so a Wrong_Args from require or symbol_of reaches the
// host as an Error before any node object exists.
template <typename Builder>
NodeHandle handle_of(Builder build) {
  return for_host([&] { return std::make_shared<const node>(build()); });
}

// The text given is quoted in the message: the comment "a--b" yields Invalid comment: "a--b".
void require(bool is_allowed, std::string_view what, const std::string& given) {
  if (!is_allowed) {
    throw error::query(error::Wrong_Args, "Invalid " + std::string(what) + ": \"" + given + "\"");
  }
}

// A namespace that has no output prefix yet gets an invented one.
template <typename Symbol>
Symbol symbol_of(const std::shared_ptr<const QName>& given, std::string_view what) {
  // Braced initialisers are evaluated from left to right, so required has refused a null pointer
  // before given is dereferenced for the local name.
  const rqname name{namespace_uri(required(given).uri()), given->local_name()};
  // An NCName holds no colon, so "a:b" is refused here and cannot pass for a prefixed name. The
  // xmlns namespace is refused because names in it stand for namespace declarations.
  require(qname_lexer::is_ncname(name.local) && name.uri.text != namespaces::xmlns_uri, what,
          name.local);
  return Symbol::intern(WildcardPrefix, name);
}

// The name is checked before the content, so a bad name is what gets reported when both are wrong.
// Attributes are placed ahead of the children, and an object in the attribute list that is another
// kind of node is refused. Children may be of any node kind here, but an atomic fails in to_node
// and has to be wrapped by text first.
node new_element(const std::shared_ptr<const QName>& name, const Items& attributes,
                 const Items& children) {
  const auto symbol = symbol_of<relem_symbol>(name, "element name");
  sequence content;
  for (const ItemPtr& object : attributes)
    content.push_back(to_node(object).require(AttributeNode));
  for (const ItemPtr& object : children) content.push_back(to_node(object));
  return datamodel::elemNodeWithValue(symbol, content);
}

node new_attribute(const std::shared_ptr<const QName>& name, const ItemPtr& value) {
  const auto symbol = symbol_of<rattr_symbol>(name, "attribute name");
  // An attribute written as xmlns would be read back as a declaration of the default namespace.
  // symbol_of lets the name through because an element may bear it.
  require(!symbol.name().is("", "xmlns"), "attribute name", "xmlns");
  return datamodel::attrNodeWithValue(symbol, required(value).string_value());
}

// XML allows no "--" inside a comment, and a final hyphen would run into the closing marker. So
// "a-b" is accepted, while "a--b" and "a-" are refused.
node new_comment(const std::string& text) {
  require(text.find("--") == std::string::npos && !text.ends_with('-'), "comment", text);
  return datamodel::commentNode(text);
}

node new_instruction(const std::string& target, const std::string& value) {
  // The target "xml" would make the instruction look like an XML declaration.
  require(qname_lexer::is_ncname(target) && target != "xml", "processing instruction target",
          target);
  // The first "?>" ends an instruction, so the rest of such a value would be read as content of
  // the document.
  require(value.find("?>") == std::string::npos, "processing instruction value", value);
  return datamodel::piNode(target, value);
}

// An atomic or null start fails in to_node. The nodes reached are wrapped in new objects in the
// order in which append_step added them.
Items step(axis direction, const ItemPtr& start) {
  return for_host([&] {
    sequence reached;
    datamodel::append_step(direction, to_node(start), node_filter(), reached);
    return to_objects(reached);
  });
}

Items unavailable(const char* message) {
  return for_host([&]() -> Items { throw error::query(error::Internal_Error, message); });
}

// Judges by the kind of the engine's node, not by the C++ class of the object. The new object
// shares the node handle, and to_node has already refused a null object before object is
// dereferenced.
template <typename Class>
std::shared_ptr<const Class> narrow(const ItemPtr& object, korvu::node_kind kind,
                                    const char* complaint) {
  return for_host([&] {
    if (to_node(object).kind() != kind) throw error::query(error::Internal_Error, complaint);
    return std::make_shared<const Class>(object->getNode());
  });
}

}  // namespace

// As with Atomic, a null handle is refused during construction, so the methods dereference node_
// without a test.
Node::Node(NodeHandle held) : node_(std::move(held)) {
  for_host([&] { require_object(node_.get()); });
}

std::string Node::string_value() const {
  return for_host([&] { return std::string(datamodel::nodeStringValue(*node_).text()); });
}

// The lambda only throws, so its return type has to be spelled out: it would otherwise be deduced
// as void, and for_host would have no handle to return.
AtomicHandle Node::getAtomic() const {
  return for_host(
      []() -> AtomicHandle { throw error::query(error::Internal_Error, "Not an atomic value"); });
}

Document::Document(const Items&)
    : Node(handle_of([]() -> node {
        throw error::query(error::Prototype_Error, "Document not implemented\n");
      })) {}

Element::Element(const std::shared_ptr<const QName>& name, const Items& attributes,
                 const Items& children)
    : Node(handle_of([&] { return new_element(name, attributes, children); })) {}

Attribute::Attribute(const std::shared_ptr<const QName>& name, const ItemPtr& value)
    : Node(handle_of([&] { return new_attribute(name, value); })) {}

// Any item will do, since its string value is taken. No characters are refused here, in contrast
// to comments and instructions.
Text::Text(const ItemPtr& content)
    : Node(handle_of([&] { return datamodel::textNode(required(content).string_value()); })) {}

Comment::Comment(const ItemPtr& content)
    : Node(handle_of([&] { return new_comment(required(content).string_value()); })) {}

ProcessingInstruction::ProcessingInstruction(const ItemPtr& target, const ItemPtr& value)
    : Node(handle_of([&] {
        return new_instruction(required(target).string_value(), required(value).string_value());
      })) {}

std::shared_ptr<const Element> element(const std::shared_ptr<const QName>& name,
                                       const Items& attributes, const Items& children) {
  return new_object<Element>(name, attributes, children);
}
std::shared_ptr<const Attribute> attribute(const std::shared_ptr<const QName>& name,
                                           const ItemPtr& value) {
  return new_object<Attribute>(name, value);
}
std::shared_ptr<const Text> text(const ItemPtr& content) { return new_object<Text>(content); }
std::shared_ptr<const Comment> comment(const ItemPtr& content) {
  return new_object<Comment>(content);
}
std::shared_ptr<const ProcessingInstruction> processing_instruction(const ItemPtr& target,
                                                                    const ItemPtr& value) {
  return new_object<ProcessingInstruction>(target, value);
}

// Null means that the node has no parent; failures are thrown. Each call makes a new object, so
// comparing pointers does not tell whether two nodes have the same parent.
std::shared_ptr<const Node> parent(const ItemPtr& of) {
  return for_host([&] {
    const std::optional<node> above = to_node(of).parent();
    return above ? to_object(*above) : nullptr;
  });
}

// Attributes are not on the child axis, so a caller who wants both has to ask for both.
Items children(const ItemPtr& of) { return step(axis::child, of); }
Items attributes(const ItemPtr& of) { return step(axis::attribute, of); }

std::string_view node_kind(const ItemPtr& of) {
  // Indexed by the numeric value of the engine's node kind, so the order must follow that
  // enumeration. The views returned point at string literals and outlive this array.
  constexpr std::string_view names[] = {
      "document", "element", "attribute", "text", "namespace", "processing instruction", "comment"};
  return for_host([&] { return names[static_cast<std::size_t>(to_node(of).kind())]; });
}

// Null for a node without a name. The QName carries the URI and the local name, and no prefix.
std::shared_ptr<const QName> node_name(const ItemPtr& of) {
  return for_host([&] {
    const std::optional<rqname> name = datamodel::getNodeName(to_node(of));
    return name ? xs_QName(name->uri.text, name->local) : nullptr;
  });
}

// Needs no for_host of its own, as both calls run through one. An atomic is refused by get_node,
// so its text has to come from its own string_value method.
std::string string_value(const ItemPtr& of) { return get_node(of)->string_value(); }

Items typed_value(const ItemPtr& of) {
  return for_host([&] { return to_objects(datamodel::typed_value(to_node(of))); });
}

Items base_uri(const ItemPtr&) { return unavailable("base_uri is not available yet"); }
Items namespace_nodes(const ItemPtr&) { return unavailable("Not available"); }

// Picks the class from the kind of node, so the result can be cast to Element, Text and so on,
// whatever class the host's object had.
std::shared_ptr<const Node> get_node(const ItemPtr& object) {
  return for_host([&] { return to_object(to_node(object)); });
}

// A text node, for example, gives Internal_Error with this message, while an atomic fails earlier
// with "Not a node".
std::shared_ptr<const Element> get_element(const ItemPtr& object) {
  return narrow<Element>(object, ElementNode, "Item not an element\n");
}

std::shared_ptr<const Attribute> get_attribute(const ItemPtr& object) {
  return narrow<Attribute>(object, AttributeNode, "Item not an attribute\n");
}

}  // namespace korvu::api

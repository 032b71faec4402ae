/*
 * Answers questions about the name, label, URI and language of a node. Elements and attributes
 * carry their names as symbols, while namespace nodes and processing instructions have theirs read
 * from the tree as text. Base URI and language come from the nearest xml:base or xml:lang
 * attribute, searched from the element upwards, and the base falls back to the URI of the
 * document. A constructed document can tell its URI before it is numbered; the searches through
 * children and ancestors locate the node first.
 */
#include "datamodel/node_names.hpp"

#include <array>
#include <span>
#include <string_view>

#include "datamodel/axes.hpp"
#include "datamodel/draft.hpp"

namespace korvu::datamodel {
namespace {

// The target of a processing instruction or the prefix of a namespace node.
rqname leaf_name(const node& leaf) {
  // The place borrows its tree from this node, which must stay in scope until the name is copied.
  const node held = readable(leaf);
  const place where = held.locate();
  return {{}, std::string(where.owner.leaf_name(where.index))};
}

// The attribute xml:<local> of the element, or no_parent.
node_index own_attribute(place element, const node_filter& filter) {
  node_index found = no_parent;
  attribute_axis(element, filter, [&](node_index attribute) {
    found = attribute;
    // Stops at the first match.
    return false;
  });
  return found;
}

// The value of the nearest xml:lang or xml:base attribute on the element or an ancestor.
//
// An answer is the attribute's index plus one, or no_parent where there is no such attribute.
std::optional<std::string_view> get_scoped_attribute(place element, inherited what) {
  // Indexed by the value of inherited, so the order here must follow that enumeration.
  static const std::array filters = {
      node_filter(axis::attribute, NameTest<rqname>{{namespace_uri(namespaces::xml_uri), "lang"}}),
      node_filter(axis::attribute, NameTest<rqname>{{namespace_uri(namespaces::xml_uri), "base"}}),
  };
  const node_filter& filter = filters[static_cast<int>(what)];
  const tree& owner = element.owner;
  // Bounds the search: it ends above the topmost element, whether a document or nothing is there.
  const auto is_holder = [&](node_index node) {
    return node != no_parent && owner[node].kind == ElementNode;
  };
  const auto own = [&](node_index holder) {
    const node_index found = own_attribute({owner, holder}, filter);
    // The shift by one frees 0 to mean that this element has no such attribute. An attribute at
    // index 7 is answered as 8, and its text is read at 8 - 1.
    return found == no_parent ? node_index{0} : found + 1;
  };
  const node_index answer = owner.inherited_answer(what, element.index, is_holder, own);
  if (answer == no_parent) return std::nullopt;
  // The text is a view into the tree, so a caller must use or copy it while the tree is held.
  return owner.text(answer - 1);
}

}  // namespace

std::optional<rqname> getNodeName(const node& named) {
  switch (named.kind()) {
    case ElementNode: return named.element_name().name();
    case AttributeNode: return named.attribute_name().name();
    case NamespaceNode:
    case ProcessingInstructionNode: return leaf_name(named);
    default: return std::nullopt;
  }
}

std::string getNodeQName(const node& named) {
  switch (named.kind()) {
    case ElementNode: return named.element_name().prefix_string();
    case AttributeNode: return named.attribute_name().prefix_string();
    // Here the name has no prefix: a processing instruction gives its target and a namespace node
    // the prefix it declares.
    default: return getNodeName(named).value_or(rqname()).local;
  }
}

std::optional<unit_symbol> getNodeSym(const node& named) {
  switch (named.kind()) {
    case ElementNode: return unit_symbol::of(named.element_name());
    case AttributeNode: return unit_symbol::of(named.attribute_name());
    case NamespaceNode: return unit_symbol{label_kind::ns, ns_symbol::intern(leaf_name(named)).id};
    default: return std::nullopt;
  }
}

unit_symbol get_val_name(const item& labelled) {
  // An item that is not a node is taken to be atomic and labelled by the base type of its value.
  if (!labelled.is_node()) {
    return unit_symbol::of(datatypes::unit_symbol_of_base_type(labelled.get_atomic().type()));
  }
  const node named = labelled.get_node();
  switch (named.kind()) {
    case DocumentNode: return {label_kind::document};
    case ElementNode: return unit_symbol::of(named.element_name());
    case AttributeNode: return unit_symbol::of(named.attribute_name());
    case TextNode: return {label_kind::text};
    case NamespaceNode: return unit_symbol::of(sym::xsd_ns);
    case ProcessingInstructionNode: return unit_symbol::of(sym::xsd_pi);
    case CommentNode: break;
  }
  return unit_symbol::of(sym::xsd_comment);
}

any_uri docUri(const node& document) {
  // Asked before locate, which would number the draft. A pending document answers from its built
  // tree if there is one, and otherwise from its content, whose first item must be the URI as an
  // atomic value.
  const draft* pending = document.require(DocumentNode).pending();
  if (pending && pending->built()) return pending->built()->uri();
  if (pending) return pending->content().front().get_atomic().get<AtomicAnyURI>();
  return document.locate().owner.uri();
}

std::optional<node> docRootElement(const node& document) {
  const place where = document.require(DocumentNode).locate();
  std::optional<node> root;
  child_axis(where, node_filter(ElementNode), [&](node_index element) {
    root.emplace(where.owner, element);
    // The first element child is the answer; comments and processing instructions before it do not
    // pass the filter.
    return false;
  });
  return root;
}

std::optional<any_uri> elemUri(const node& element) {
  // An attribute wins over the document's URI, even when it stands on a distant ancestor.
  const auto base = get_scoped_attribute(element.require(ElementNode).clean(), inherited::base);
  if (base) return any_uri::process_uri(*base);
  const node root = element.root();
  // A tree whose root is an element has no document to ask, so without an xml:base there is no
  // answer.
  if (root.kind() != DocumentNode) return std::nullopt;
  return docUri(root);
}

std::optional<std::string> elemLang(const node& element) {
  const auto language = get_scoped_attribute(element.require(ElementNode).clean(), inherited::lang);
  if (!language) return std::nullopt;
  // Copied because the view would not outlive the tree.
  return std::string(*language);
}

}  // namespace korvu::datamodel

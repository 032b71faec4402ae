// Operations that make nodes. Every run makes a new one.
#include "datamodel/constructors.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "evaluation/operations/plain.hpp"
#include "foundations/names/qname_lexer.hpp"

namespace korvu::plain {
namespace {

// `make` turns the value of `content` into a node.
template <typename Make>
operand constructor(linker& state, const cexpr_ptr& content, Make make) {
  return make_action([parts = state.link(content), make](frame variables, sequence& out) {
    out.push_back(make(*evaluated(parts, variables)));
  });
}

template <typename Make>
operand leaf_constructor(Make make) {
  return make_action([make = std::move(make)](frame, sequence& out) { out.push_back(make()); });
}

// Only the prefix xml means the same wherever it is written, so a string can use no other.
rqname name_spelled(std::string_view text) {
  const auto parts = qname_lexer::parse_qname(text);
  if (!parts || parts->prefix != "xml") return {namespace_uri(), std::string(text)};
  return {namespace_uri(namespaces::xml_uri), std::string(parts->local)};
}

// A parser would take such a name for a namespace declaration.
template <name_role Role>
resolved_symbol<Role> unreserved(resolved_symbol<Role> symbol) {
  const rqname& name = symbol.name();
  if (name.uri.text == namespaces::xmlns_uri ||
      (Role == name_role::attribute && name.is("", "xmlns"))) {
    throw error::query(error::Wrong_Args, "The name \"" + symbol.prefix_string() +
                                              "\" is reserved for namespace declarations");
  }
  return symbol;
}

rqname name_given_by(const atomic_value& value) {
  if (value.type() == AtomicQName) return value.get<AtomicQName>().name();
  if (value.type() == AtomicString) return name_spelled(value.text());
  throw error::query(error::Internal_Error, "Computed tag not a Qname or string");
}

template <name_role Role>
resolved_symbol<Role> cast_to_symbol(const sequence& value) {
  if (value.empty()) {
    throw error::query(error::Internal_Error, Role == name_role::element
                                                  ? "Failure in xaevel.cast_to_elem_symbol"
                                                  : "Failure in xaevel.cast_to_attr_symbol");
  }
  const rqname name = name_given_by(value.front().get_atomic());
  // The local name goes into markup as it stands, where nothing would declare a prefix within it.
  if (!qname_lexer::is_ncname(name.local)) {
    const char* fault =
        qname_lexer::parse_qname(name.local) ? "has a prefix without a namespace" : "is not a name";
    throw error::query(error::Wrong_Args, "Computed name \"" + name.local + "\" " + fault);
  }
  return unreserved(resolved_symbol<Role>::intern(DefaultElementPrefix, name));
}

template <name_role Role, typename Computed>
operand computed_constructor(linker& state, const Computed& source,
                             node (*make)(resolved_symbol<Role>, std::span<const item>)) {
  return make_action([name = state.link(source.name), content = state.link(source.content), make](
                         frame variables, sequence& out) {
    const resolved_symbol<Role> tag = cast_to_symbol<Role>(*evaluated(name, variables));
    out.push_back(make(tag, *evaluated(content, variables)));
  });
}

node make_document(const sequence& content, const finfo& location) {
  const auto is_attribute = [](const item& part) { return part.is(AttributeNode); };
  if (std::all_of(content.begin(), content.end(), std::mem_fn(&item::is_node)) &&
      std::any_of(content.begin(), content.end(), is_attribute)) {
    throw error::query(error::Type_Error, location, "Document node cannot contain attributes");
  }
  return datamodel::docNode(any_uri::get_base_uri(), content);
}

node make_text(const sequence& content) {
  if (content.size() != 1 || !content[0].is(AtomicString)) {
    throw error::query(error::Wrong_Args, "Text node should contain text");
  }
  return datamodel::textNode(content[0].get_atomic());
}

}  // namespace

operand link(linker& state, const cexpr_ptr& node, const CDocument& document) {
  return constructor(state, document.content, [location = node->loc](const sequence& content) {
    return make_document(content, location);
  });
}

operand link(linker& state, const cexpr_ptr&, const CElement& element) {
  return constructor(state, element.content,
                     [name = unreserved(element.name)](const sequence& content) {
                       return datamodel::elemNode(name, content);
                     });
}

operand link(linker& state, const cexpr_ptr&, const CComputedElement& element) {
  return computed_constructor(state, element, datamodel::elemNode);
}

operand link(linker& state, const cexpr_ptr&, const CAttribute& attribute) {
  return constructor(state, attribute.content,
                     [name = unreserved(attribute.name)](const sequence& content) {
                       return datamodel::attrNode(name, content);
                     });
}

operand link(linker& state, const cexpr_ptr&, const CComputedAttribute& attribute) {
  return computed_constructor(state, attribute, datamodel::attrNode);
}

operand link(linker& state, const cexpr_ptr&, const CText& text) {
  return constructor(state, text.content, make_text);
}

operand link(linker&, const cexpr_ptr&, const CTextLiteral& text) {
  return leaf_constructor([shared = atomic_value::build<AtomicString>(text.text)] {
    return datamodel::textNode(shared);
  });
}

operand link(linker&, const cexpr_ptr&, const CPI& instruction) {
  return leaf_constructor(
      [instruction] { return datamodel::piNode(instruction.target, instruction.content); });
}

operand link(linker&, const cexpr_ptr&, const CComment& comment) {
  return leaf_constructor([comment] { return datamodel::commentNode(comment.text); });
}

}  // namespace korvu::plain

// Operations that make nodes. Every run makes a new one.
#include "datamodel/constructors.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "datamodel/content_builder.hpp"
#include "evaluation/operations/plain.hpp"
#include "foundations/names/qname_lexer.hpp"
#include "foundations/overloaded.hpp"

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

// Whether the content makes elements in a loop, or may in a function that it calls there, and hands
// on their values as they are. Then the element builds its content as one tree in place, which
// costs less than a node for each child.
class loop_constructors {
 public:
  explicit loop_constructors(const survey& facts) : facts_(facts) {}

  bool in(const cexpr_ptr& content, bool is_in_loop = false) const {
    check_stack();
    // A list arrives nested to the right, as deep as it is long.
    const cexpr_ptr* rest = &content;
    while (const auto* pair = (*rest)->as<CSequence>()) {
      if (in(pair->first, is_in_loop)) return true;
      rest = &pair->second;
    }
    return match(
        (*rest)->desc, [&](const one_of<CElement, CComputedElement> auto&) { return is_in_loop; },
        [&](const CCall& call) { return is_in_loop && facts_.definition_of(call) != nullptr; },
        [&](const CFor& loop) { return in(loop.body, true); },
        [&](const CLet& let) { return in(let.body, is_in_loop); },
        [&](const CIf& choice) {
          return in(choice.then_branch, is_in_loop) || in(choice.else_branch, is_in_loop);
        },
        [&](const CTypeswitch& typeswitch) {
          return std::any_of(typeswitch.cases.begin(), typeswitch.cases.end(),
                             [&](const auto& clause) { return in(clause.body, is_in_loop); });
        },
        [](const auto&) { return false; });
  }

 private:
  const survey& facts_;
};

// An element builds its content in place in the tree of the constructor around it, where that one
// can take it. Otherwise it makes a node of its own, as one tree if its content constructs
// elements in a loop. `Name` gives the name, before the content is evaluated.
template <typename Name>
class element_constructor final : public operation {
 public:
  element_constructor(Name name, linker& state, const cexpr_ptr& content,
                      const std::vector<namespace_binding>& scope)
      : name_(std::move(name)),
        declared_(declarations_of(scope)),
        content_(state.link(content)),
        builds_in_place_(state.options().build_in_place &&
                         loop_constructors(state.facts()).in(content)) {}

  void append_to(frame variables, sequence& out) const override {
    out.push_back(make(variables, name_(variables)));
  }
  void build_into(frame variables, content_builder& into) const override {
    const relem_symbol name = name_(variables);
    if (!into.open_element(name, declared_)) return into.add(make(variables, name));
    content_.append_to(variables, into);
    into.close_element();
  }

 private:
  node make(frame variables, relem_symbol name) const {
    if (!builds_in_place_) return made(name, *evaluated(content_, variables));
    return build(variables, name);
  }
  // Apart, so that the frame that a nested constructor recurses through holds no more than the
  // content.
  [[gnu::noinline]] node made(relem_symbol name, std::span<const item> content) const {
    return datamodel::elemNode(name, content, declared_);
  }
  // Apart, so that the builder takes no room in the frames of a deep recursion that does not use
  // it.
  [[gnu::noinline]] node build(frame variables, relem_symbol name) const {
    content_builder builder(name, declared_);
    content_.append_to(variables, builder);
    return std::move(builder).finish();
  }

  static std::vector<declared_namespaces::binding> declarations_of(
      const std::vector<namespace_binding>& scope) {
    std::vector<declared_namespaces::binding> declared;
    declared.reserve(scope.size());
    for (const auto& [prefix, uri] : scope) {
      declared.push_back(
          {prefix.kind == DefaultElementPrefix ? std::string() : prefix.name, uri.text});
    }
    return declared;
  }

  Name name_;
  std::vector<declared_namespaces::binding> declared_;  // of the source scope, as in the tree
  operand content_;
  bool builds_in_place_;
};

template <typename Name, typename Element>
operand make_element_constructor(Name name, linker& state, const Element& element) {
  return make_operand<element_constructor<Name>>(std::move(name), state, element.content,
                                                 element.scope);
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

node make_document(std::span<const item> content, const finfo& location) {
  const auto is_attribute = [](const item& part) { return part.is(AttributeNode); };
  if (std::all_of(content.begin(), content.end(), std::mem_fn(&item::is_node)) &&
      std::any_of(content.begin(), content.end(), is_attribute)) {
    throw error::query(error::Type_Error, location, "Document node cannot contain attributes");
  }
  return datamodel::docNode(any_uri::get_base_uri(), content);
}

// A text node among the items, or in the content of a constructor.
void add_text_node(sequence& out, const atomic_value& text) {
  out.push_back(datamodel::textNode(text));
}
void add_text_node(content_builder& into, const atomic_value& text) { into.add_text(text); }

// Apart, like element_constructor::build.
[[gnu::noinline]] node build_document(const operand& content, frame variables,
                                      function_ref<node(std::span<const item>)> plain) {
  content_builder builder(any_uri::get_base_uri(), plain);
  content.append_to(variables, builder);
  return std::move(builder).finish();
}

const atomic_value& text_of(const sequence& content) {
  if (content.size() != 1 || !content[0].is(AtomicString)) {
    throw error::query(error::Wrong_Args, "Text node should contain text");
  }
  return content[0].get_atomic();
}

}  // namespace

operand link(linker& state, const cexpr_ptr& node, const CDocument& document) {
  return make_action([content = state.link(document.content), location = node->loc,
                      // A document most often holds one large element, made whether in a loop
                      // or not.
                      builds_in_place =
                          state.options().build_in_place &&
                          loop_constructors(state.facts()).in(document.content, true)](
                         frame variables, sequence& out) {
    const auto plain = [&](std::span<const item> items) { return make_document(items, location); };
    if (!builds_in_place) return out.push_back(plain(*evaluated(content, variables)));
    out.push_back(build_document(content, variables, plain));
  });
}

operand link(linker& state, const cexpr_ptr&, const CElement& element) {
  return make_element_constructor([name = unreserved(element.name)](frame) { return name; }, state,
                                  element);
}

operand link(linker& state, const cexpr_ptr&, const CComputedElement& element) {
  operand name = state.link(element.name);
  return make_element_constructor(
      [name](frame variables) {
        return cast_to_symbol<name_role::element>(*evaluated(name, variables));
      },
      state, element);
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
  return make_passing([content = state.link(text.content)](frame variables, auto& out) {
    const evaluated value(content, variables);
    add_text_node(out, text_of(*value));
  });
}

operand link(linker&, const cexpr_ptr&, const CTextLiteral& text) {
  return make_passing([shared = atomic_value::build<AtomicString>(text.text)](frame, auto& out) {
    add_text_node(out, shared);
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

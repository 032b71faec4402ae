// Node constructors. White space between the parts of a direct element is dropped here, and a node
// that an imported schema declares is checked against its declaration.
#include <algorithm>
#include <concepts>

#include "foundations/conf.hpp"
#include "foundations/names/resolve.hpp"
#include "foundations/syntax/constructor_attributes.hpp"
#include "foundations/whitespace.hpp"
#include "normalization/mapping/expression_mapper.hpp"
#include "normalization/mapping/fresh_variables.hpp"

namespace korvu::mapping {
namespace {

// A literal marked `is_content` is kept even when it is blank, and with xquery_whitespace_on set
// nothing counts as boundary white space.
bool is_boundary_whitespace(const expr& item) {
  const auto* literal = item.as<TextLiteral>();
  return literal && !literal->is_content && whitespace::whitespace_only(literal->text) &&
         !conf::settings().xquery_whitespace_on;
}

bool is_empty_text(const cexpr_ptr& item) {
  const auto* literal = item->as<CTextLiteral>();
  return literal && literal->text.empty();
}

// An empty text between two enclosed expressions stays: it keeps their values from being joined by
// a blank.
cexpr_list remove_empty_textnodes(cexpr_list items) {
  // Removes at most one item at each end: empty, a, empty, b, empty becomes a, empty, b. The
  // second test for an empty list is needed because a lone empty text is already gone by then.
  if (!items.empty() && is_empty_text(items.front())) items.erase(items.begin());
  if (!items.empty() && is_empty_text(items.back())) items.pop_back();
  return items;
}

// The variable is drawn whether or not it is needed.
cexpr_ptr checked_if(bool is_declared, const core_builder& build, datatype_kind kind,
                     cexpr_ptr node) {
  // Drawn before the test so that the numbers of later variables do not depend on whether a schema
  // declares the node.
  const uqname variable = maputil::gen_new_var();
  if (!is_declared) return node;
  return build.checked(variable, {kind, std::nullopt, build.loc()}, std::move(node));
}

}  // namespace

// An element in the content of another has that one's bindings in scope; only the outermost needs
// its default namespace, or the lack of one, spelt out.
std::vector<namespace_binding> expression_mapper::element_scope(
    std::vector<namespace_binding> declared) const {
  const auto is_default = [](const namespace_binding& binding) {
    return binding.prefix.kind == DefaultElementPrefix;
  };
  if (is_in_element_ || std::any_of(declared.begin(), declared.end(), is_default)) return declared;
  const namespace_uri* space = namespaces_.find(namespace_prefix());
  // When no default is in scope, a default-constructed URI is recorded, so the binding is there in
  // either case.
  declared.push_back({namespace_prefix(), space ? *space : namespace_uri()});
  return declared;
}

// Boundary white space is replaced by a text literal and not dropped at once, so that expressions
// on either side of it stay apart until remove_empty_textnodes has trimmed the ends.
cexpr_list expression_mapper::map_element_content(const expr_list& content) const {
  cexpr_list items;
  items.reserve(content.size());
  for (const expr_ptr& item : content) {
    items.push_back(is_boundary_whitespace(*item)
                        ? core_builder(nullptr, item->loc).make<CTextLiteral>("")
                        : map_expr(item));
  }
  return remove_empty_textnodes(std::move(items));
}

// The element's own namespace declarations are in force for its attributes, its content and its
// own name, so they are split off and added first. Ordinary attributes come before the content in
// one list of items.
cexpr_ptr expression_mapper::map(const core_builder& build, const Element& source) const {
  const constructor_attributes attributes = get_ns_attributes(source.attributes);
  const nsenv inner_namespaces = namespaces_.add_all_ns(attributes.bindings);
  // Keeps a reference to `inner_namespaces`, which is therefore a named local.
  const expression_mapper inner(inner_namespaces, typing_, true);
  cexpr_list items = inner.map_expr_list(attributes.ordinary);
  const cexpr_list content = inner.map_element_content(source.content);
  items.insert(items.end(), content.begin(), content.end());

  const relem_symbol name = resolve::resolve_elem_symbol(inner_namespaces, source.name);
  const bool is_declared = inner_namespaces.is_schema_ns(name.name().uri) &&
                           typing_.schemaenv().is_unique_global_element(name);
  // element_scope is called on this mapper and not on `inner`: the flag of `inner` is true, so
  // with it the default namespace would never be added.
  return checked_if(
      is_declared, build, ElementKind{name},
      build.make<CElement>(name, build.map_to_sequence(items), element_scope(attributes.bindings)));
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Attribute& source) const {
  const cexpr_list content = remove_empty_textnodes(map_expr_list(source.content));
  const rattr_symbol name = resolve::resolve_attr_symbol(namespaces_, source.name);
  const bool is_declared = namespaces_.is_schema_ns(name.name().uri) &&
                           typing_.schemaenv().is_unique_global_attribute(name);
  return checked_if(is_declared, build, AttributeKind{name},
                    build.make<CAttribute>(name, build.map_to_sequence(content)));
}

// The content is mapped in a statement before the name, so its variables are drawn first. The name
// is mapped by this mapper and not by `inner`, as it is not part of the content.
template <typename Core, typename Surface>
cexpr_ptr expression_mapper::map_computed(const core_builder& build, const Surface& source) const {
  maputil::skip_new_var();
  const expression_mapper inner(namespaces_, typing_,
                                is_in_element_ || std::same_as<Core, CComputedElement>);
  cexpr_ptr content =
      core_builder(source.name, build.loc()).map_to_sequence(inner.map_expr_list(source.content));
  // Only the element node takes a scope. It starts out empty here and gains at most the default
  // namespace.
  if constexpr (std::same_as<Core, CComputedElement>) {
    return build.make<Core>(map_expr(source.name), std::move(content), element_scope({}));
  } else {
    return build.make<Core>(map_expr(source.name), std::move(content));
  }
}

cexpr_ptr expression_mapper::map(const core_builder& build, const ComputedElement& source) const {
  return map_computed<CComputedElement>(build, source);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const ComputedAttribute& source) const {
  return map_computed<CComputedAttribute>(build, source);
}

// The flag is passed on as it is, so an element directly in a document that is in no element still
// counts as outermost.
cexpr_ptr expression_mapper::map(const core_builder& build, const Document& source) const {
  return build.make<CDocument>(build.map_to_sequence(map_expr_list(source.content)));
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Text& source) const {
  return build.make<CText>(build.map_to_sequence(map_expr_list(source.content)));
}

// The text is kept as it is: in element content, map_element_content has tested for boundary white
// space before this overload is reached.
cexpr_ptr expression_mapper::map(const core_builder& build, const TextLiteral& source) const {
  return build.make<CTextLiteral>(source.text);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const PI& source) const {
  return build.make<CPI>(source.target, source.content);
}

cexpr_ptr expression_mapper::map(const core_builder& build, const Comment& source) const {
  return build.make<CComment>(source.text);
}

}  // namespace korvu::mapping

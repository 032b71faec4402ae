// New nodes. Each holds its content uncopied, until it is navigated or written.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "datamodel/sequence.hpp"

namespace korvu::datamodel {

// In the content of a document or an element, a document node stands for its children.
// An atomic value among the children of a document is a Wrong_Args error.
node docNode(const any_uri& uri, std::span<const item> children);

// The content is the attributes, which must come first and have distinct names, and then the
// children. Each run of atomic values becomes a text, and adjacent texts merge. Where there are
// atomic values and no other children, they are also the element's typed value. The element keeps
// `declared` as the namespace declarations of its source.
node elemNode(relem_symbol name, std::span<const item> content,
              std::span<const declared_namespaces::binding> declared = {});
// Here the typed value is given, and namespace nodes and attributes may stand anywhere in the
// content. An element without children gets the text of its typed value.
node elemNodeWithValue(relem_symbol name, std::span<const item> content,
                       std::span<const atomic_value> typed_value = {});

// Content without nodes is also the attribute's typed value.
node attrNode(rattr_symbol name, std::span<const item> content);
// An empty text is replaced by that of the typed value.
node attrNodeWithValue(rattr_symbol name, std::string_view text,
                       std::span<const atomic_value> typed_value = {});

// Shares the bytes of `text`, which has a textual type.
node textNode(atomic_value text);
node textNode(std::string_view text);
node nsNode(std::string_view prefix, const namespace_uri& uri);
// The value keeps the white space that separates it from the target.
node piNode(std::string_view target, std::string_view value);
node commentNode(std::string_view text);

// A copy of the subtree that has no parent and follows every node numbered so far.
node nodeDeepCopy(const node& original);

// The number of attributes with which the content starts. An attribute after any other item is a
// Type_Error.
std::size_t count_leading_attributes(std::span<const item> content);

// The texts of the nodes, which must all be text nodes.
std::string attrBuildContent(std::span<const item> texts);

// The content of an attribute as one text: a blank stands between two items unless one of them is a
// text node.
std::string value_to_untyped(std::span<const item> content);

}  // namespace korvu::datamodel

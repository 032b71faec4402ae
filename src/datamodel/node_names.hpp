// The names and labels of nodes, and the properties that they inherit from their ancestors.
#pragma once

#include <optional>
#include <string>

#include "datamodel/item.hpp"
#include "foundations/names/unit_symbol.hpp"

namespace korvu::datamodel {

// A target or a prefix is a name in no namespace. Documents, texts and comments have no name.
std::optional<rqname> getNodeName(const node& named);
// The name with its output prefix, or the empty string.
std::string getNodeQName(const node& named);
// Only elements, attributes and namespace nodes have one.
std::optional<unit_symbol> getNodeSym(const node& named);
// The label by which the item matches a type.
unit_symbol get_val_name(const item& labelled);

any_uri docUri(const node& document);
// The first element child.
std::optional<node> docRootElement(const node& document);

// The nearest xml:base, or else the URI of the element's document.
std::optional<any_uri> elemUri(const node& element);
// The nearest xml:lang.
std::optional<std::string> elemLang(const node& element);

}  // namespace korvu::datamodel

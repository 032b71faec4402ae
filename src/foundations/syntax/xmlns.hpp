// Reads namespace declarations, which documents and queries both write as attributes.
#pragma once

#include <optional>
#include <string_view>

#include "foundations/error.hpp"
#include "foundations/names/qname.hpp"
#include "foundations/values/any_uri.hpp"

namespace korvu::namespaces {

// The prefix that an attribute of this name binds; nothing for an ordinary attribute.
inline std::optional<namespace_prefix> declared_prefix(const uqname& name) {
  if (name.prefix.name == "xmlns") return namespace_prefix(name.local);
  if (name.prefix.kind == DefaultElementPrefix && name.local == "xmlns") return name.prefix;
  return std::nullopt;
}

// The namespace that the value of such an attribute names.
inline namespace_uri declared_uri(std::string_view value) {
  if (any_uri::is_uri(value)) return namespace_uri(value);
  throw error::query(error::Mapping_Failure, "Namespace attribute xmlns does not contain URI");
}

}  // namespace korvu::namespaces

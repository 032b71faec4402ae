// Reads namespace declarations, which documents and queries both write as attributes.
#pragma once

#include <optional>
#include <string_view>

#include "foundations/error.hpp"
#include "foundations/names/nsenv.hpp"
#include "foundations/values/any_uri.hpp"

namespace korvu::namespaces {

// The prefix that an attribute of this name declares, if any; empty for the default namespace.
constexpr std::optional<std::string_view> declared_prefix(std::string_view name) {
  if (name.starts_with("xmlns:")) return name.substr(6);
  if (name == "xmlns") return std::string_view();
  return std::nullopt;
}

inline std::optional<std::string_view> declared_prefix(const uqname_view& name) {
  if (name.prefix == "xmlns") return name.local;
  return name.kind == DefaultElementPrefix ? declared_prefix(name.local) : std::nullopt;
}
inline std::optional<std::string_view> declared_prefix(const uqname& name) {
  return declared_prefix(view_of(name));
}

// What such an attribute binds. Throws Mapping_Failure for a value that is no URI.
inline namespace_binding declared_binding(std::string_view prefix, std::string_view value) {
  if (!any_uri::is_uri(value)) {
    throw error::query(error::Mapping_Failure, "Namespace attribute xmlns does not contain URI");
  }
  return {prefix.empty() ? namespace_prefix() : namespace_prefix(prefix), namespace_uri(value)};
}

}  // namespace korvu::namespaces

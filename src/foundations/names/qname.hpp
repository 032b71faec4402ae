// Qualified names: as written (a prefix and a local name) and as resolved (a URI and a local name).
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundations/hashing.hpp"

namespace korvu {

enum class prefix_kind : std::uint8_t {
  DefaultElementPrefix,   // an element, attribute, type or variable name written without a prefix
  DefaultFunctionPrefix,  // a function name written without one
  WildcardPrefix,
  Prefix,
};
using enum prefix_kind;

struct namespace_prefix {
  namespace_prefix(prefix_kind constant = DefaultElementPrefix) : kind(constant) {}
  explicit namespace_prefix(std::string_view written) : kind(Prefix), name(written) {}

  prefix_kind kind;
  std::string name;  // empty unless kind is Prefix

  auto operator<=>(const namespace_prefix&) const = default;
};

struct namespace_uri {
  namespace_uri() = default;  // the URI of names in no namespace
  explicit namespace_uri(std::string_view uri) : text(uri) {}
  static namespace_uri wildcard() {
    namespace_uri any;
    any.is_wildcard = true;
    return any;
  }

  bool is_wildcard = false;
  std::string text;

  auto operator<=>(const namespace_uri&) const = default;
};

struct uqname {
  namespace_prefix prefix;
  std::string local;

  auto operator<=>(const uqname&) const = default;
};

// A name as written, borrowed from where it is kept.
struct uqname_view {
  prefix_kind kind;
  std::string_view prefix;  // empty unless kind is Prefix
  std::string_view local;
};

inline uqname_view view_of(const uqname& name) {
  return {name.prefix.kind, name.prefix.name, name.local};
}
inline namespace_prefix prefix_of(const uqname_view& name) {
  return name.kind == Prefix ? namespace_prefix(name.prefix) : namespace_prefix(name.kind);
}
inline uqname owned(const uqname_view& name) { return {prefix_of(name), std::string(name.local)}; }

struct rqname {
  namespace_uri uri;
  std::string local;

  // Whether this is `local_name` in the namespace `uri_text`.
  bool is(std::string_view uri_text, std::string_view local_name) const {
    return local == local_name && uri.text == uri_text && !uri.is_wildcard;
  }
  auto operator<=>(const rqname&) const = default;
};

namespace namespaces {

inline constexpr std::string_view xml_uri = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view xmlns_uri = "http://www.w3.org/2000/xmlns/";
inline constexpr std::string_view xsd_uri = "http://www.w3.org/2001/XMLSchema-datatypes";
inline constexpr std::string_view xs_uri = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view xsi_uri = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view fn_uri = "http://www.w3.org/2002/11/xquery-functions";
inline constexpr std::string_view op_uri = "http://www.w3.org/2002/11/xquery-operators";
inline constexpr std::string_view xq_uri = "http://www.w3.org/2002/08/xquery";
inline constexpr std::string_view kvu_uri = "http://korvu.example/ns";

rqname fn_name(std::string_view local);
rqname op_name(std::string_view local);
rqname kvu_name(std::string_view local);
uqname wildcard_uqname();
rqname wildcard_rqname();

std::string string_of_uri(const namespace_uri& uri);  // between double quotes
std::string string_of_uqname(const uqname& name);
std::string string_of_rqname(const rqname& name);

// These read "local" or "prefix:local" in UTF-8 and throw error::query for any other text.
uqname uqname_element_of_string(std::string_view text);
uqname uqname_function_of_string(std::string_view text);
// Drops the colon that may escape a keyword.
uqname escaped_uqname_of_string(std::string_view text);

// Whether `name` matches `pattern`, whose URI and local name may be wildcards.
bool subrqname(const rqname& name, const rqname& pattern);

}  // namespace namespaces
}  // namespace korvu

template <>
struct std::hash<korvu::namespace_prefix> {
  std::size_t operator()(const korvu::namespace_prefix& prefix) const {
    return korvu::hash_of(prefix.kind, prefix.name);
  }
};
template <>
struct std::hash<korvu::namespace_uri> {
  std::size_t operator()(const korvu::namespace_uri& uri) const {
    return korvu::hash_of(uri.is_wildcard, uri.text);
  }
};
template <>
struct std::hash<korvu::uqname> {
  std::size_t operator()(const korvu::uqname& name) const {
    return korvu::hash_of(name.prefix, name.local);
  }
};
template <>
struct std::hash<korvu::rqname> {
  std::size_t operator()(const korvu::rqname& name) const {
    return korvu::hash_of(name.uri, name.local);
  }
};

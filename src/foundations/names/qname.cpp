/*
 * Builds names in fixed namespaces, parses written names and turns names back into text. Both
 * parsers share one helper and differ just in the kind they give a name without a prefix, which
 * later decides the default namespace it resolves to.
 */
#include "foundations/names/qname.hpp"

#include "foundations/error.hpp"
#include "foundations/names/qname_lexer.hpp"

namespace korvu::namespaces {
namespace {

uqname uqname_of_string(std::string_view text, prefix_kind when_unprefixed) {
  const auto parts = qname_lexer::parse_qname(text);
  if (!parts) {
    throw error::query(error::Wrong_Args, '"' + std::string(text) + "\" is not a qualified name");
  }
  // The parts are views into `text`, so both are copied here. With DefaultElementPrefix, "a:b"
  // gives prefix "a" and local "b", while "b" gives the bare kind and local "b".
  return {parts->prefix.empty() ? when_unprefixed : namespace_prefix(parts->prefix),
          std::string(parts->local)};
}

}  // namespace

rqname fn_name(std::string_view local) { return {namespace_uri(fn_uri), std::string(local)}; }
rqname op_name(std::string_view local) { return {namespace_uri(op_uri), std::string(local)}; }
rqname kvu_name(std::string_view local) { return {namespace_uri(kvu_uri), std::string(local)}; }
uqname wildcard_uqname() { return {WildcardPrefix, "*"}; }
rqname wildcard_rqname() { return {namespace_uri::wildcard(), "*"}; }

std::string string_of_uri(const namespace_uri& uri) {
  return uri.is_wildcard ? "\"*\"" : '"' + uri.text + '"';
}

std::string string_of_uqname(const uqname& name) {
  if (name.prefix.kind == Prefix) return name.prefix.name + ':' + name.local;
  return name.prefix.kind == WildcardPrefix ? "*:" + name.local : name.local;
}

std::string string_of_rqname(const rqname& name) {
  return string_of_uri(name.uri) + ':' + name.local;
}

uqname uqname_element_of_string(std::string_view text) {
  return uqname_of_string(text, DefaultElementPrefix);
}

uqname uqname_function_of_string(std::string_view text) {
  return uqname_of_string(text, DefaultFunctionPrefix);
}

uqname escaped_uqname_of_string(std::string_view text) {
  // At most one colon goes: ":for" is read as "for", but "::for" leaves ":for", which is refused.
  return uqname_element_of_string(text.substr(text.starts_with(':') ? 1 : 0));
}

// Not symmetric: a wildcard counts just in `pattern`.
bool subrqname(const rqname& name, const rqname& pattern) {
  return (pattern.local == "*" || pattern.local == name.local) &&
         (pattern.uri.is_wildcard || pattern.uri == name.uri);
}

}  // namespace korvu::namespaces

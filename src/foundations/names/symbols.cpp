/*
 * Keeps the pools behind the symbols: a symbol is an id, and its role selects the pool that the id
 * is read from. Pools are created on first use, and the resolved ones are filled with built-in
 * names before they hand out an id, which is what makes the constants in the header valid. Written
 * names and resolved names have separate pools, so their ids are unrelated even within one role.
 * Output prefixes are not part of a symbol; they come from the prefix table by URI.
 */
#include "foundations/names/symbols.hpp"

#include "foundations/error.hpp"
#include "foundations/names/prefix_table.hpp"
#include "foundations/names/qname_codecs.hpp"

namespace korvu {
namespace {

// The order of these two lists gives the ids that symbols.hpp names.
constexpr std::string_view wildcard_type_names[] = {
    "AnyNumeric",  "AnyScalar", "AnySimpleType", "AnyAttribute", "AnyElement",
    "AnyDocument", "AnyType",   "AnyNode",       "AnyItem",      "__root_type",
};
// These ids start at 10, after the ten names above: "string" at index 1 is 11 and "ns" at index 23
// is 33, as in xsd_string and xsd_ns. Inserting, removing or repeating a name in either list
// shifts the ids after it.
constexpr std::string_view simple_type_names[] = {
    "anyscalar", "string",    "boolean",      "decimal",    "float",   "double",    "duration",
    "dateTime",  "time",      "date",         "gYearMonth", "gYear",   "gMonthDay", "gDay",
    "gMonth",    "hexBinary", "base64Binary", "anyURI",     "qname",   "notation",  "integer",
    "int",       "untyped",   "ns",           "pi",         "comment", "cdata",     "ref",
};

// The wildcard takes id 0 in the element and attribute pools, so a default-constructed symbol of
// those roles is the wildcard; in the group pool id 0 is AnyNumeric. The anon pool starts empty.
name_pool<rqname>& new_resolved_pool(name_role role) {
  auto& pool = *new name_pool<rqname>;
  if (role == name_role::group) {
    for (const std::string_view local : wildcard_type_names) {
      pool.add_name({namespace_uri(namespaces::xs_uri), std::string(local)});
    }
    for (const std::string_view local : simple_type_names) {
      pool.add_name({namespace_uri(namespaces::xsd_uri), std::string(local)});
    }
  } else if (role != name_role::anon) {
    pool.add_name(namespaces::wildcard_rqname());
  }
  return pool;
}

// The pools are never destroyed: static objects may hold symbols until the very end.
template <name_role Role>
name_pool<uqname>& unresolved_pool() {
  static auto& pool = *new name_pool<uqname>;
  return pool;
}

// The static is initialised once per role, with the built-in names already in it, so no caller can
// intern a name ahead of them.
template <name_role Role>
name_pool<rqname>& resolved_pool() {
  static auto& pool = new_resolved_pool(Role);
  return pool;
}

// Serves the error text of symbol, which is instantiated for these three roles and not for anon.
std::string noun_of(name_role role) {
  if (role == name_role::element) return "element";
  return role == name_role::attribute ? "attribute" : "group";
}

}  // namespace

template <name_role Role>
unresolved_symbol<Role> unresolved_symbol<Role>::intern(const uqname& name) {
  return {unresolved_pool<Role>().add_name(name)};
}

template <name_role Role>
uqname_view unresolved_symbol<Role>::view() const {
  // The view points into the bytes that the pool holds and builds no strings.
  return name_codec<uqname>::view(unresolved_pool<Role>().bytes_of(id));
}

template <name_role Role>
bool unresolved_symbol<Role>::exists(const uqname& name) {
  return unresolved_pool<Role>().exists_name(name);
}

template <name_role Role>
const uqname& unresolved_symbol<Role>::name() const {
  return unresolved_pool<Role>().get_name(id);
}

template <name_role Role>
std::string unresolved_symbol<Role>::string() const {
  return namespaces::string_of_uqname(name());
}

template <name_role Role>
resolved_symbol<Role> resolved_symbol<Role>::intern(const rqname& name) {
  return {resolved_pool<Role>().add_name(name)};
}

template <name_role Role>
resolved_symbol<Role> resolved_symbol<Role>::intern(const namespace_prefix& prefix,
                                                    const rqname& name) {
  // Offered first because it can throw for a built-in prefix, in which case the name is not
  // interned. A URI that already has a prefix keeps it.
  namespaces::add_uri_prefix(name.uri, prefix);
  return intern(name);
}

// Encodes the name without building an rqname. The rqname encoder forwards to the same overload,
// so both forms yield the same bytes. URI "u" with local "a" becomes 0, 1, 'u', 'a'; the length
// keeps it apart from an empty URI with local "ua", which is 0, 0, 'u', 'a'.
template <name_role Role>
resolved_symbol<Role> resolved_symbol<Role>::intern(const namespace_uri& uri,
                                                    std::string_view local) {
  static std::string bytes;
  // The buffer is kept between calls and the encoder appends, so the previous name must be
  // cleared.
  bytes.clear();
  name_codec<rqname>::encode(bytes, uri, local);
  return {resolved_pool<Role>().add_bytes(bytes)};
}

template <name_role Role>
bool resolved_symbol<Role>::exists(const rqname& name) {
  return resolved_pool<Role>().exists_name(name);
}

// Counts the built-in names too: before others are interned it is 1 for elements and attributes,
// 38 for groups and 0 for anon.
template <name_role Role>
std::uint32_t resolved_symbol<Role>::count() {
  return resolved_pool<Role>().pool_size().counter;
}

template <name_role Role>
const rqname& resolved_symbol<Role>::name() const {
  return resolved_pool<Role>().get_name(id);
}

template <name_role Role>
std::string resolved_symbol<Role>::string() const {
  return namespaces::string_of_rqname(name());
}

// Throws Internal_Error when the URI has no recorded prefix, which can happen because the forms of
// intern without a prefix record none. A name in no namespace gets the bare prefix.
template <name_role Role>
namespace_prefix resolved_symbol<Role>::prefix() const {
  return namespaces::get_uri_prefix(name().uri);
}

template <name_role Role>
std::string resolved_symbol<Role>::prefix_string() const {
  return namespaces::string_of_uqname({prefix(), name().local});
}

template <name_role Role>
bool resolved_symbol<Role>::subtag(resolved_symbol pattern) const {
  // Equal ids settle the common case without reading either name from the pool.
  return id == pattern.id || namespaces::subrqname(name(), pattern.name());
}

template <name_role Role>
resolved_symbol<Role> symbol<Role>::resolved() const {
  if (is_resolved_) return {id_};
  const std::string noun = noun_of(Role);
  throw error::query(error::Internal_Error,
                     "Casting an unresolved " + noun + " symbol to a resolved " + noun + " symbol");
}

template <name_role Role>
std::string symbol<Role>::string() const {
  return is_resolved_ ? resolved().string() : unresolved().string();
}

template <name_role Role>
std::string symbol<Role>::prefix_string() const {
  // An unresolved name already carries its prefix as written, so its plain string serves and the
  // prefix table is not asked.
  return is_resolved_ ? resolved().prefix_string() : unresolved().string();
}

// The member definitions are visible just in this file, so each role in use must be instantiated
// here. Written names and symbol have no anon form.
template struct unresolved_symbol<name_role::element>;
template struct unresolved_symbol<name_role::attribute>;
template struct unresolved_symbol<name_role::group>;
template struct resolved_symbol<name_role::element>;
template struct resolved_symbol<name_role::attribute>;
template struct resolved_symbol<name_role::group>;
template struct resolved_symbol<name_role::anon>;
template class symbol<name_role::element>;
template class symbol<name_role::attribute>;
template class symbol<name_role::group>;

std::array<pool_figures, 7> sym::stats() {
  using enum name_role;
  return {unresolved_pool<element>().pool_size(), unresolved_pool<attribute>().pool_size(),
          unresolved_pool<group>().pool_size(),   resolved_pool<anon>().pool_size(),
          resolved_pool<element>().pool_size(),   resolved_pool<attribute>().pool_size(),
          resolved_pool<group>().pool_size()};
}

}  // namespace korvu

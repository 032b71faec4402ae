// Symbols: names interned as small integers, one pool for each role that a name can play.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <variant>

#include "foundations/names/pool.hpp"
#include "foundations/names/qname.hpp"

namespace korvu {

enum class name_role { element, attribute, group, anon };

// A name as written. Symbols live for the whole run, and so do the references to their names.
template <name_role Role>
struct unresolved_symbol {
  std::uint32_t id = 0;

  static unresolved_symbol intern(const uqname& name);
  static bool exists(const uqname& name);

  const uqname& name() const;
  // The same name, without making it an object that the pool keeps.
  uqname_view view() const;
  std::string string() const;

  auto operator<=>(const unresolved_symbol&) const = default;
};

// A name with its namespace.
template <name_role Role>
struct resolved_symbol {
  std::uint32_t id = 0;

  static resolved_symbol intern(const rqname& name);
  // Also offers `prefix` as the output prefix of the name's URI.
  static resolved_symbol intern(const namespace_prefix& prefix, const rqname& name);
  static resolved_symbol intern(const namespace_uri& uri, std::string_view local);
  static bool exists(const rqname& name);
  // The ids handed out so far are those below this.
  static std::uint32_t count();

  const rqname& name() const;
  std::string string() const;  // "uri":local
  namespace_prefix prefix() const;
  std::string prefix_string() const;  // prefix:local
  // Whether this name matches `pattern`, which may hold wildcards.
  bool subtag(resolved_symbol pattern) const;

  auto operator<=>(const resolved_symbol&) const = default;
};

using uelem_symbol = unresolved_symbol<name_role::element>;
using uattr_symbol = unresolved_symbol<name_role::attribute>;
using ugroup_symbol = unresolved_symbol<name_role::group>;
using relem_symbol = resolved_symbol<name_role::element>;
using rattr_symbol = resolved_symbol<name_role::attribute>;
using rgroup_symbol = resolved_symbol<name_role::group>;
using simple_symbol = rgroup_symbol;
using anon_symbol = resolved_symbol<name_role::anon>;
using ns_symbol = anon_symbol;

// A name in a tree that may or may not have been resolved yet.
template <name_role Role>
class symbol {
 public:
  symbol() = default;
  symbol(unresolved_symbol<Role> name) : id_(name.id), is_resolved_(false) {}
  symbol(resolved_symbol<Role> name) : id_(name.id), is_resolved_(true) {}

  bool is_resolved() const { return is_resolved_; }
  // Throws Internal_Error for an unresolved name.
  resolved_symbol<Role> resolved() const;
  // Requires !is_resolved().
  unresolved_symbol<Role> unresolved() const { return {id_}; }

  std::string string() const;
  std::string prefix_string() const;

  auto operator<=>(const symbol&) const = default;

 private:
  std::uint32_t id_ = 0;
  bool is_resolved_ = true;
};

using elem_symbol = symbol<name_role::element>;
using attr_symbol = symbol<name_role::attribute>;
using group_symbol = symbol<name_role::group>;

// The pools start out with these names.
inline constexpr relem_symbol wildcard_relem_symbol{0};
inline constexpr rattr_symbol wildcard_rattr_symbol{0};

namespace sym {

inline constexpr rgroup_symbol xs_AnyNumeric{0};
inline constexpr rgroup_symbol xs_AnyScalar{1};
inline constexpr rgroup_symbol xs_AnySimpleType{2};
inline constexpr rgroup_symbol xs_AnyAttribute{3};
inline constexpr rgroup_symbol xs_AnyElement{4};
inline constexpr rgroup_symbol xs_AnyDocument{5};
inline constexpr rgroup_symbol xs_AnyType{6};
inline constexpr rgroup_symbol xs_AnyNode{7};
inline constexpr rgroup_symbol xs_AnyItem{8};
inline constexpr simple_symbol xsd_anyscalar{10};
// The symbols of the other atomic types follow, in the order of atomic_type.
inline constexpr simple_symbol xsd_string{11};
inline constexpr simple_symbol xsd_ns{33};
inline constexpr simple_symbol xsd_pi{34};
inline constexpr simple_symbol xsd_comment{35};

// Unresolved element, attribute and type names; resolved anon, element, attribute and type names.
std::array<pool_figures, 7> stats();

}  // namespace sym
}  // namespace korvu

template <korvu::name_role Role>
struct std::hash<korvu::unresolved_symbol<Role>> {
  std::size_t operator()(korvu::unresolved_symbol<Role> name) const { return name.id; }
};
template <korvu::name_role Role>
struct std::hash<korvu::resolved_symbol<Role>> {
  std::size_t operator()(korvu::resolved_symbol<Role> name) const { return name.id; }
};

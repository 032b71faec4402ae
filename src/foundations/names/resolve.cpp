/*
 * Turns written names into names with a URI by looking their prefix up in the environment. The
 * qname functions apply the rules of each role and then share one lookup; the symbol functions
 * wrap them, record the prefix for printing and intern the result. The definedness checks stand
 * apart and ask the symbol pools whether a name has been met.
 */
#include "foundations/names/resolve.hpp"

#include "foundations/error.hpp"
#include "foundations/names/prefix_table.hpp"

namespace korvu::resolve {
namespace {

// A refused kind means that the caller parsed the name for another role, hence Internal_Error,
// where an unbound prefix gives Undefined.
void refuse(const uqname& name, prefix_kind refused, const char* message) {
  if (name.prefix.kind == refused) throw error::query(error::Internal_Error, message);
}

std::string unbound_message(const namespace_prefix& prefix) {
  switch (prefix.kind) {
    case DefaultElementPrefix: return "Cannot resolve default element namespace prefix ";
    case DefaultFunctionPrefix: return "Cannot resolve default function namespace prefix ";
    case WildcardPrefix: return "Cannot resolve namespace prefix *";
    case Prefix: break;
  }
  return "Cannot resolve namespace prefix " + prefix.name;
}

rqname look_up(const nsenv& env, const uqname& name) {
  if (const namespace_uri* uri = env.find(name.prefix)) return {*uri, name.local};
  throw error::query(error::Undefined, unbound_message(name.prefix));
}

// Resolution and the recording of the prefix can both throw, and they come before interning, so a
// name that fails adds no resolved symbol. An unprefixed attribute resolves to the empty URI, for
// which the prefix table already answers with the bare prefix, so nothing is recorded.
template <name_role Role>
resolved_symbol<Role> resolve_symbol(const nsenv& env, symbol<Role> name,
                                     rqname (*resolve_qname)(const nsenv&, const uqname&)) {
  if (name.is_resolved()) return name.resolved();
  // A copy, since a document's names are seldom asked for again, and the pool would keep it.
  const uqname written = owned(name.unresolved().view());
  const rqname resolved = resolve_qname(env, written);
  namespaces::add_uri_prefix(resolved.uri, written.prefix);
  return resolved_symbol<Role>::intern(resolved.uri, resolved.local);
}

// Looks in the pool of the symbol's own role, so an attribute of the same name does not make an
// element defined. Call it before interning the name, since interning makes it exist and the check
// would then pass.
template <typename Symbol>
void check_defined(const nsenv& env, const rqname& name, const std::string& role) {
  if (env.is_schema_ns(name.uri) && !Symbol::exists(name)) {
    throw error::query(error::Prototype_Error, role + " name is undefined in namespace ");
  }
}

}  // namespace

rqname resolve_element_qname(const nsenv& env, const uqname& name) {
  refuse(name, DefaultFunctionPrefix, "Trying to resolve an element name as a function name");
  return look_up(env, name);
}

rqname resolve_group_qname(const nsenv& env, const uqname& name) {
  return resolve_element_qname(env, name);
}

rqname resolve_attribute_qname(const nsenv& env, const uqname& name) {
  refuse(name, DefaultFunctionPrefix, "Trying to resolve an attribute name as a function name");
  // Answered without the environment, so a default element namespace in scope has no effect on
  // attributes.
  if (name.prefix.kind == DefaultElementPrefix) return {{}, name.local};
  // Tested ahead of the lookup just to give an error that mentions the attribute; a wildcard
  // prefix goes straight on.
  if (name.prefix.kind == Prefix && !env.find(name.prefix)) {
    throw error::query(error::Undefined,
                       "Namespace prefix " + name.prefix.name + " in attribute name");
  }
  return look_up(env, name);
}

rqname resolve_function_qname(const nsenv& env, const uqname& name) {
  refuse(name, DefaultElementPrefix, "Trying to resolve a function name as an element name");
  // After both refusals, just a written prefix or the default function prefix reaches the lookup.
  refuse(name, WildcardPrefix, "Resolution of wildcard namespace not supported!");
  return look_up(env, name);
}

relem_symbol resolve_elem_symbol(const nsenv& env, elem_symbol name) {
  return resolve_symbol(env, name, resolve_element_qname);
}

rattr_symbol resolve_attr_symbol(const nsenv& env, attr_symbol name) {
  return resolve_symbol(env, name, resolve_attribute_qname);
}

rgroup_symbol resolve_group_symbol(const nsenv& env, group_symbol name) {
  return resolve_symbol(env, name, resolve_group_qname);
}

void is_elem_defined(const nsenv& env, const rqname& name) {
  check_defined<relem_symbol>(env, name, "Element");
}

void is_attr_defined(const nsenv& env, const rqname& name) {
  check_defined<rattr_symbol>(env, name, "Attribute");
}

void is_group_defined(const nsenv& env, const rqname& name) {
  check_defined<rgroup_symbol>(env, name, "Group");
}

}  // namespace korvu::resolve

// From names as written to names with their namespace.
#pragma once

#include "foundations/names/nsenv.hpp"
#include "foundations/names/symbols.hpp"

namespace korvu::resolve {

// An unprefixed element or type name takes the default element namespace, an unprefixed function
// name the default function namespace, and an unprefixed attribute name none.
rqname resolve_element_qname(const nsenv& env, const uqname& name);
rqname resolve_group_qname(const nsenv& env, const uqname& name);
rqname resolve_attribute_qname(const nsenv& env, const uqname& name);
rqname resolve_function_qname(const nsenv& env, const uqname& name);

// These intern the result with the prefix as written. A resolved symbol is returned as it is.
relem_symbol resolve_elem_symbol(const nsenv& env, elem_symbol name);
rattr_symbol resolve_attr_symbol(const nsenv& env, attr_symbol name);
rgroup_symbol resolve_group_symbol(const nsenv& env, group_symbol name);

// Each throws Prototype_Error for a name that lies in the namespace of an imported schema and has
// never been met in that role.
void is_elem_defined(const nsenv& env, const rqname& name);
void is_attr_defined(const nsenv& env, const rqname& name);
void is_group_defined(const nsenv& env, const rqname& name);

}  // namespace korvu::resolve

// The prefix with which the names of each namespace are printed.
//
// A URI keeps the first prefix that it is met with, for the whole run. When that prefix already
// belongs to another URI, one is invented. Names in no namespace stand outside the table: they
// are always printed bare, and leave the bare form free for the first default namespace.
#pragma once

#include <vector>

#include "foundations/names/nsenv.hpp"

namespace korvu::namespaces {

void add_uri_prefix(const namespace_uri& uri, const namespace_prefix& prefix);
const namespace_prefix& get_uri_prefix(const namespace_uri& uri);
// Null for a URI that has no prefix yet.
const namespace_prefix* find_uri_prefix(const namespace_uri& uri);

// The prefix with which the printers show the names of the URI. It is the output prefix, but for
// a default namespace: its names would print bare like those in no namespace, so it gets a prefix
// of its own, invented once. A written document still declares it as the default.
const namespace_prefix& get_printed_prefix(const namespace_uri& uri);

// Every recorded pair, oldest first.
std::vector<namespace_binding> prefix_table();

}  // namespace korvu::namespaces

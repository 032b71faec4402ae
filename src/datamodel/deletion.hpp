// Taking nodes out of their trees. The surviving nodes keep their identities.
//
// Both operations throw a Datamodel error unless the target is one node that is still alive.
#pragma once

#include "datamodel/sequence.hpp"

namespace korvu::datamodel {

void delete_node_with_children(const sequence& target);
// The node's children take its place.
void delete_node_paste_children(const sequence& target);

}  // namespace korvu::datamodel

/*
 * Takes one node out of its tree, either with its subtree or with its children left in its place.
 * Both operations get the node's place from place_of_target, which refuses other targets.
 */
#include "datamodel/deletion.hpp"

#include "foundations/error.hpp"

namespace korvu::datamodel {
namespace {

place place_of_target(const sequence& target) {
  // An empty sequence fails here too, so front has an item below.
  if (target.size() != 1) {
    throw error::query(error::Datamodel,
                       "Delete node operation: Expecting a single node but got a sequence");
  }
  if (!target.front().is_node()) {
    throw error::query(error::Datamodel,
                       "Delete node operation: Expecting a single nodes but got a value");
  }
  return target.front().get_node().clean();
}

}  // namespace

void delete_node_with_children(const sequence& target) {
  const place where = place_of_target(target);
  where.changeable_owner().delete_subtree(where.index);
}

void delete_node_paste_children(const sequence& target) {
  const place where = place_of_target(target);
  where.changeable_owner().delete_keeping_children(where.index);
}

}  // namespace korvu::datamodel

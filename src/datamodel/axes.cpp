#include "datamodel/axes.hpp"

#include "foundations/error.hpp"

namespace korvu::datamodel {

void detail::throw_namespace_axis() {
  throw error::query(error::Prototype_Error, "namespace axis not implemented");
}

void append_step(axis direction, const node& start, const node_filter& filter, sequence& out) {
  // Looking for a parent gives a constructed node no place in document order.
  if ((direction == axis::parent || direction == axis::ancestor) && !start.parent()) return;
  const place from = start.locate();
  visit_axis(direction, from, filter, [&](node_index found) {
    out.push_back({from.owner, found});
  });
}

}  // namespace korvu::datamodel

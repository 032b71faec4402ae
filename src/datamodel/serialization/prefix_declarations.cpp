/*
 * Scans a subtree in index order and collects, in order of first use, the namespaces that its
 * attribute names and prefixed element names need, with those for xsi:type where asked.
 */
#include "datamodel/serialization/prefix_declarations.hpp"

namespace korvu {
namespace {

std::uint64_t subtrees_scanned = 0;

}  // namespace

prefix_declarations::prefix_declarations(place root, bool with_xsi_types)
    : subtree_(++subtrees_scanned) {
  written_names& names = written_names::table();
  if (!with_xsi_types && !names.has_namespaces()) return;
  const tree& owner = root.owner;
  const node_index end = owner.after(root.index);
  for (node_index node = root.index; node < end; node = owner.next_alive(node + 1, end)) {
    const tree_entry& entry = owner[node];
    if (entry.kind == AttributeNode) use(names.of(rattr_symbol{entry.name}).space);
    if (entry.kind != ElementNode) continue;
    const written_element& name = names.of(relem_symbol{entry.name});
    if (name.has_prefix) use(name.space);
    if (with_xsi_types && owner.stored_value(node).size() == 1) {
      use(names.of(xsi_type_name()).space);
      use(names.of(namespace_uri(namespaces::xsd_uri)));
    }
  }
}

void prefix_declarations::use(written_namespace* space) {
  // The scan's number, stamped on the shared namespace, stands in for a set of those already seen.
  // Numbers start at 1, so the 0 of a new namespace matches no scan.
  if (!space || space->last_user == subtree_) return;
  space->last_user = subtree_;
  used_.push_back(space);
}

}  // namespace korvu

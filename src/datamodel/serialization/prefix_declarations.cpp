#include "datamodel/serialization/prefix_declarations.hpp"

#include <algorithm>
#include <unordered_set>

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
  if (!borrowers_.empty()) lend_prefixes();
}

void prefix_declarations::use(written_namespace* space) {
  if (!space || space->last_user == subtree_) return;
  space->last_user = subtree_;
  if (space->prefix.empty()) borrowers_.push_back(declarations_.size());
  declarations_.push_back({space, space->prefix});
}

void prefix_declarations::lend_prefixes() {
  std::unordered_set<std::string> taken;
  for (const declaration& each : declarations_) taken.insert(each.prefix);
  std::size_t number = 0;
  for (const std::size_t borrower : borrowers_) {
    std::string& prefix = declarations_[borrower].prefix;
    while (taken.contains(prefix)) prefix = "ns" + std::to_string(++number);
  }
}

// Few namespaces are ever written without a prefix, so the search is short.
const std::string& prefix_declarations::borrowed_prefix(const written_namespace& space) const {
  const auto found = std::find_if(borrowers_.begin(), borrowers_.end(), [&](std::size_t borrower) {
    return declarations_[borrower].space == &space;
  });
  return declarations_[*found].prefix;
}

}  // namespace korvu

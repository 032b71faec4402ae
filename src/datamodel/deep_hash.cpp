/*
 * Hashes an item, walking a node's subtree with a stack that holds one partial hash per open
 * container. Each finished hash, be it of a leaf, a remembered subtree or a container being left,
 * is folded into the container around it. The last one finished is that of the root.
 */
#include "datamodel/deep_hash.hpp"

#include <vector>

#include "datamodel/subtree_walk.hpp"
#include "foundations/hashing.hpp"
#include "foundations/values/comparisons.hpp"

namespace korvu::datamodel {
namespace {

// A subtree of 33 entries is large, one of 32 is not.
bool is_large(place root) {
  constexpr node_index most_entries_to_walk_again = 32;
  return root.owner.after(root.index) - root.index > most_entries_to_walk_again;
}

std::size_t hash_of_entry(place where) {
  const tree_entry& entry = where.entry();
  const bool is_named = entry.kind == ElementNode || entry.kind == AttributeNode;
  return hash_of(entry.kind, is_named ? entry.name : 0,
                 entry.is_container() ? std::string_view() : where.owner.text(where.index));
}

}  // namespace

std::size_t deep_hash::operator()(const item& hashed) const {
  return hashed.is_node() ? of_subtree(hashed.locate()) : hash_of(hashed.get_atomic());
}

std::size_t deep_hash::of_subtree(place root) const {
  // For each open container, the hash of what has been seen of it.
  std::vector<std::size_t> open;
  std::size_t finished = 0;
  for (subtree_walk walk(root); walk.advance();) {
    const place where = walk.current();
    const nodeid id{where.owner.document(), where.index};
    if (walk.is_leaving()) {
      finished = open.back();
      open.pop_back();
      if (is_large(where)) large_subtrees_.emplace(id, finished);
    } else if (!where.entry().is_container()) {
      finished = hash_of_entry(where);
    } else if (is_large(where) && large_subtrees_.contains(id)) {
      finished = large_subtrees_.at(id);
      // Nothing was pushed on `open` for this container, so its content must not be walked.
      walk.skip_content();
    } else {
      std::size_t& hash = open.emplace_back(hash_of_entry(where));
      walk.for_each_attached([&](place leaf) { hash = hash_of(hash, hash_of_entry(leaf)); });
      // The container has only been entered, so there is no finished hash to fold into its parent
      // yet.
      continue;
    }
    if (!open.empty()) open.back() = hash_of(open.back(), finished);
  }
  return finished;
}

}  // namespace korvu::datamodel

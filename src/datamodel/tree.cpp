/*
 * Holds a tree as a flat array of entries in document order, with rarer data such as typed values,
 * declarations, deletion moments and cached answers in side tables made when needed. Typed values
 * and declarations are rows sorted by owner index and found by binary search, so a change has to
 * keep that order. Deleting a node leaves its entry in place and stamps it with a moment from one
 * counter shared by all trees, which lets a read for an earlier moment still see it.
 */
#include "datamodel/tree.hpp"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

#include "foundations/error.hpp"
#include "foundations/monitor.hpp"
#include "foundations/names/nsenv.hpp"
#include "foundations/values/lexical_forms.hpp"

namespace korvu {
namespace {

moment deletions_made = 0;

// The first row of the node and the number of its rows.
std::pair<std::size_t, std::size_t> rows_of(const typed_values& typed, node_index node) {
  // Needs sorted owners. A node without rows gives a count of 0 and the position where its rows
  // belong, which change_value uses to insert them.
  const auto [first, last] = std::equal_range(typed.owners.begin(), typed.owners.end(), node);
  return {first - typed.owners.begin(), last - first};
}

}  // namespace

// Gives a root element without a default namespace a binding of the empty prefix to no namespace.
// The writer can then declare xmlns="" when such an element is written under a parent that has a
// default one. Documents without declarations are left alone.
void declared_namespaces::keep_absent_default(const flat_tree& document) {
  if (owners.empty() || document.entries[0].kind != DocumentNode) return;
  // Only comments and processing instructions, which are leaves, come before the root.
  node_index root = 1;
  while (document.entries[root].kind != ElementNode) ++root;
  for (std::size_t row = 0; row < owners.size() && owners[row] == root; ++row)
    if (bindings[row].prefix.empty()) return;
  // The root is the first element, so a row at the front keeps the owners sorted, as the search in
  // declarations needs.
  owners.insert(owners.begin(), root);
  bindings.insert(bindings.begin(), binding{});
}

tree::tree(flat_tree nodes, const any_uri& uri, typed_values typed, declared_namespaces declared)
    : tree(std::move(nodes), nodeids::new_docid(), std::move(typed), std::move(declared)) {
  if (has_declarations()) side_->declared.keep_absent_default(nodes_);
  has_checked_text_ = true;
  set_uri(uri);
}

tree::tree(flat_tree nodes, docid document, typed_values typed, declared_namespaces declared)
    : nodes_(std::move(nodes)), document_(document) {
  monitor::count_nodes(static_cast<std::int64_t>(nodes_.entries.size()));
  if (!declared.owners.empty()) side().declared = std::move(declared);
  if (typed.owners.empty() && typed.reread_owners.empty()) return;
  for (const node_index owner : typed.owners) nodes_.entries[owner].flags |= entry_flag::typed;
  for (const node_index owner : typed.reread_owners)
    nodes_.entries[owner].flags |= entry_flag::reread;
  side().typed = std::move(typed);
}

std::span<const declared_namespaces::binding> tree::declarations(node_index element) const {
  if (!has_declarations()) return {};
  const declared_namespaces& declared = side_->declared;
  const auto [first, last] =
      std::equal_range(declared.owners.begin(), declared.owners.end(), element);
  return std::span(declared.bindings).subspan(first - declared.owners.begin(), last - first);
}

std::vector<const declared_namespaces::binding*> tree::declarations_in_scope(
    node_index element) const {
  std::vector<const declared_namespaces::binding*> in_scope;
  if (!has_declarations()) return in_scope;
  std::unordered_set<std::string_view> hidden;  // by a nearer binding of the prefix
  // Goes outward, so the first binding met for a prefix wins. With p bound to A on the inner
  // element, and p to B and q to C on the outer one, the result is p to A, then q to C.
  for (node_index node = declaring_element(element); node != no_parent;
       node = declaring_element((*this)[node].parent)) {
    for (const declared_namespaces::binding& binding : declarations(node)) {
      if (hidden.insert(binding.prefix).second) in_scope.push_back(&binding);
    }
  }
  return in_scope;
}

node_index tree::declaring_element(node_index node) const {
  if (node == no_parent) return no_parent;
  const auto can_hold = [](node_index holder) { return holder != no_parent; };
  // The shift by one leaves 0 free to mean that the holder declares nothing: an element at index 0
  // answers 1, and the return takes the 1 off again.
  const auto own = [&](node_index holder) {
    return declarations(holder).empty() ? node_index{0} : holder + 1;
  };
  // The element's index plus one, or no_parent for none.
  const node_index answer = inherited_answer(inherited::declarations, node, can_hold, own);
  return answer == no_parent ? no_parent : answer - 1;
}

tree::side_tables& tree::side() {
  if (!side_) side_ = std::make_unique<side_tables>();
  return *side_;
}

const any_uri& tree::uri() const {
  static const any_uri none;
  return side_ ? side_->uri : none;
}

void tree::set_uri(const any_uri& uri) { side().uri = uri; }

std::vector<model_ptr>& tree::annotations(node_index node) { return side().annotations[node]; }

std::span<node_index> tree::inherited_from(inherited what) const {
  const std::size_t size = nodes_.entries.size();
  auto& answers = const_cast<tree*>(this)->side().inherited_from[static_cast<int>(what)];
  if (!answers) {
    answers.reset(static_cast<node_index*>(std::calloc(size, sizeof(node_index))));
    if (!answers) throw std::bad_alloc();
  }
  return {answers.get(), size};
}

std::optional<atomic_type> tree::reread_type(node_index node, moment when) const {
  if (!((*this)[node].flags & entry_flag::reread)) return std::nullopt;
  // The cap judges a deleted element as it last stood. delete_subtree stamps an element and its
  // text with the same moment, so without the cap that text would count as lost and the element
  // would have no value at a later moment.
  if (has_deletions() && lost_text(node, std::min(when, last_alive(node)))) return std::nullopt;
  const std::vector<node_index>& owners = side_->typed.reread_owners;
  const auto found = std::lower_bound(owners.begin(), owners.end(), node);
  return side_->typed.reread_types[found - owners.begin()];
}

// The text of an element that is read again is that of its one child.
stored_value_of tree::find_stored_value(node_index node, moment when) const {
  if (const std::optional<atomic_type> type = reread_type(node, when)) {
    const tree_entry& entry = (*this)[node];
    const std::string_view spelled = text(entry.kind == ElementNode ? entry.first_child : node);
    // A textual value borrows the tree's own characters and holds a reference to the tree, which
    // keeps them alive. Other types are parsed from the text at each call.
    if (datatypes::is_textual(*type)) {
      return stored_value_of(
          atomic_value::borrow_text(*type, spelled, ref<const ref_counted>(this)));
    }
    return stored_value_of(datatypes::value_of_untyped(nsenv::empty_nsenv(), *type, spelled));
  }
  if (!((*this)[node].flags & entry_flag::typed)) return {};
  if (has_deletions() && lost_text(node, std::min(when, last_alive(node)))) return {};
  const auto [first, count] = rows_of(side_->typed, node);
  return stored_value_of(std::span(side_->typed.values).subspan(first, count));
}

bool tree::lost_text(node_index node, moment when) const {
  const tree_entry& entry = (*this)[node];
  if (entry.kind != ElementNode) return false;
  // Stepping with after passes over each child's subtree, so only text directly inside the element
  // counts.
  for (node_index child = entry.first_child; child < entry.subtree_end; child = after(child)) {
    if ((*this)[child].kind == TextNode && was_deleted(child, when)) return true;
  }
  return false;
}

void tree::change_value(node_index node, std::span<const atomic_value> values) {
  const std::vector<atomic_value> replacement(values.begin(), values.end());  // they may be rows
  typed_values& typed = side().typed;
  const auto [first, count] = rows_of(typed, node);
  // The new rows go where the old ones were, or where they would have been, so both lists stay
  // sorted and parallel. With owners 3, 5, 5, 8, one value for node 5 gives 3, 5, 8; two values
  // for node 6 give 3, 5, 5, 6, 6, 8.
  const auto owner = typed.owners.begin() + first;
  typed.owners.insert(typed.owners.erase(owner, owner + count), replacement.size(), node);
  const auto value = typed.values.begin() + first;
  typed.values.insert(typed.values.erase(value, value + count), replacement.begin(),
                      replacement.end());
  nodes_.entries[node].flags |= entry_flag::typed;
  // find_stored_value tries the reread type first, so with this flag left on the old text would
  // still win over the new rows.
  nodes_.entries[node].flags &= ~entry_flag::reread;
}

void tree::throw_deleted() { throw error::query(error::Datamodel, "This node has been deleted !"); }

moment tree::now() { return deletions_made; }

void tree::mark_deleted(node_index node, moment when) {
  if (!has_deletions()) side().deleted_at.resize(nodes_.entries.size());
  side_->deleted_at[node] = when;
  // Cached answers may have been inherited through the deleted node, so all are dropped;
  // inherited_from makes zeroed arrays again on the next use.
  for (auto& answers : side_->inherited_from) answers.reset();
  nodes_.entries[node].flags |= entry_flag::deleted;
}

// The attributes of a deleted element stay alive.
void tree::delete_subtree(node_index root) {
  // The whole subtree shares one moment: the first deletion of the run is stamped 0, and now()
  // then gives 1. Nodes deleted earlier are skipped and keep their older moment.
  const moment when = deletions_made++;
  const node_index end = after(root);
  for (node_index node = root; node < end;) {
    mark_deleted(node, when);
    const tree_entry& entry = (*this)[node];
    node = next_alive(entry.is_container() ? entry.first_child : node + 1, end);
  }
}

void tree::delete_keeping_children(node_index node) {
  mark_deleted(node, deletions_made++);
  tree_entry& entry = nodes_.entries[node];
  if (!entry.is_container()) return;
  entry.flags |= entry_flag::unwrapped;
  const node_index end = entry.subtree_end;
  // Living children move up to the parent, so later walks along parent links bypass the removed
  // node. Its attributes lie before first_child and keep it as their parent.
  for (node_index child = next_alive(entry.first_child, end); child < end;
       child = next_alive(after(child), end)) {
    nodes_.entries[child].parent = entry.parent;
  }
}

}  // namespace korvu

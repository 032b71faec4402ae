#include "evaluation/fused/path_step.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <unordered_set>

#include "datamodel/axes.hpp"
#include "evaluation/fused/axis_positions.hpp"

namespace korvu::fused {
namespace {

// The subtrees that a step has scanned already, as disjoint ranges of entries.
class scanned_ranges {
 public:
  // Calls `scan` on each part of [begin, end) that is new, in order. Subtrees nest or lie apart.
  void add(node_index begin, node_index end, function_ref<void(node_index, node_index)> scan) {
    auto inside = ends_.lower_bound(begin);
    if (inside != ends_.begin() && std::prev(inside)->second > begin) return;
    node_index next = begin;
    for (; inside != ends_.end() && inside->first < end; inside = ends_.erase(inside)) {
      scan(next, inside->first);
      next = inside->second;
    }
    scan(next, end);
    ends_.emplace_hint(inside, begin, end);
  }

 private:
  std::map<node_index, node_index> ends_;  // by beginning
};

// The state of one application of a step.
class step_run {
 public:
  step_run(const path_step& step, frame variables, const tree& owner, index_list& found,
           std::size_t enough)
      : step_(step), variables_(variables), owner_(owner), found_(found), enough_(enough) {}

  void from_all(const index_list& contexts) {
    const bool shares_work = contexts.size() > 1 && !is_positional();
    const bool may_repeat = step_.expression || (contexts.size() > 1 && can_repeat(shares_work));
    if (contexts.size() > 1 && !shares_work && is_by_position()) {
      own_positions_ = axis_positions::of(step_.direction, owner_, step_.filter, contexts);
      positions_ = own_positions_.get();
    } else if (contexts.size() == 1 && is_by_position()) {
      held_positions_ = kept_positions_from(contexts.front());
      positions_ = held_positions_.get();
    }
    std::size_t distinct = 0;
    for (const node_index context : contexts) {
      if (step_.expression) {
        evaluate_at(context, *step_.expression);
      } else if (step_.from_descendants) {
        children_at_any_depth(context, contexts.size() > 1);
      } else {
        take_from(context, shares_work);
      }
      if (found_.size() >= enough_ && !may_repeat) return;
      // Repeats never make up more than half of a long list.
      if (may_repeat && found_.size() > 2 * distinct + 4096) {
        remove_repeats(found_);
        distinct = found_.size();
      }
    }
    if (may_repeat) remove_repeats(found_);
  }

 private:
  bool is_positional() const {
    return std::any_of(step_.predicates.begin(), step_.predicates.end(),
                       std::mem_fn(&predicate::is_positional));
  }

  // Whether the first predicate of an axis step picks its nodes by their positions. The step then
  // removes the repeats.
  bool is_by_position() const {
    if (step_.expression || step_.from_descendants || step_.predicates.empty()) return false;
    const predicate& first = step_.predicates.front();
    return first.is_by_position() || (first.is_order_bound() && lists_in_document_order());
  }

  bool lists_in_document_order() const {
    return forward_axis(step_.direction) || is_listed_reversed();
  }

  // Whether the first predicate cannot judge a position without the size of the axis.
  bool needs_size() const {
    const predicate& first = step_.predicates.front();
    return first.reads_size() || first.counts_from_end() != is_listed_reversed();
  }

  // The counts that the step keeps for the tree, once walking the axis of each context one by one
  // has cost as much as making them; else none, and the walk from `context` is counted: the whole
  // axis where the predicate needs the size, else as far as it can reach.
  std::shared_ptr<const axis_positions> kept_positions_from(node_index context) {
    kept_positions& kept = *step_.kept;
    if (!(goes_deep() || step_.direction == axis::child) || owner_.has_deletions() ||
        owner_.document() == unplaced) {
      return nullptr;
    }
    if (kept.owner != &owner_ || kept.document != owner_.document()) {
      kept = {.owner = &owner_, .document = owner_.document()};
    }
    if (kept.positions) return kept.positions;
    kept.walked += walk_cost(context);
    if (kept.walked > owner_.nodes().entries.size()) {
      kept.positions = axis_positions::of_tree(step_.direction, owner_, step_.filter);
    }
    return kept.positions;
  }

  // What walking the axis of `context` costs, as far as it outgrows a walk to one of the first few
  // positions, which is cheaper than any search. Counting the ancestors would itself be a walk, so
  // a reach is taken as it is.
  std::size_t walk_cost(node_index context) {
    constexpr std::size_t few_positions = 16;
    // The reach may read the predicate's bound, which the loops read only to judge a node.
    if (!needs_size() && !has_a_node(context)) return 0;
    const std::size_t reach = needs_size() ? all_of_them : wanted_from_each();
    if (reach <= few_positions) return 0;
    if (reach != all_of_them && !forward_axis(step_.direction)) return reach;
    return std::min(extent_of_axis(context), reach);
  }

  bool has_a_node(node_index context) const {
    bool found = false;
    datamodel::visit_axis(step_.direction, {owner_, context}, step_.filter, [&](node_index) {
      found = true;
      return false;
    });
    return found;
  }

  bool goes_deep() const {
    switch (step_.direction) {
      case axis::ancestor:
      case axis::ancestor_or_self:
      case axis::descendant:
      case axis::descendant_or_self: return true;
      default: return false;
    }
  }

  // How many nodes the axis of the context has, whatever their test.
  std::size_t extent_of_axis(node_index context) const {
    if (!forward_axis(step_.direction)) {
      std::size_t depth = 0;
      for (node_index node = context; node != no_parent; node = owner_[node].parent) ++depth;
      return depth;
    }
    const tree_entry& entry = owner_[context];
    return entry.is_container() ? entry.subtree_end - context : 1;
  }

  bool can_repeat(bool shares_work) const {
    switch (step_.direction) {
      case axis::attribute:
      case axis::child:
      case axis::self: return false;
      case axis::parent:
      case axis::descendant_or_self: return true;
      default: return !shares_work;
    }
  }

  // Without predicates the nodes are results at once.
  index_list& candidates() { return step_.predicates.empty() ? found_ : candidates_; }

  void evaluate_at(node_index context, const linker::binder& expression) {
    loop_variable dot(variables_, expression.variable);
    dot.set({owner_, context});
    const evaluated nodes(expression.body, variables_);
    for (const item& next : *nodes) found_.push_back(next.locate().index);
  }

  void take_from(node_index context, bool shares_work) {
    if (positions_) return take_by_position(context);
    index_list& nodes = candidates();
    const std::size_t start = nodes.size();
    const axis direction = step_.direction;
    if (shares_work && (direction == axis::descendant || direction == axis::descendant_or_self)) {
      if (direction == axis::descendant_or_self) add_self(context);
      add_new_descendants(context);
    } else if (shares_work &&
               (direction == axis::ancestor || direction == axis::ancestor_or_self)) {
      add_new_ancestors(direction == axis::ancestor ? owner_[context].parent : context);
    } else {
      // How far to go is asked once there is a node, since it may read the predicate's bound, which
      // the loops read only to judge a node.
      datamodel::visit_axis(direction, {owner_, context}, step_.filter, [&](node_index next) {
        nodes.push_back(next);
        return nodes.size() - start < wanted_from_each();
      });
    }
    if (is_listed_reversed()) std::reverse(nodes.begin() + start, nodes.end());
    keep_passing(candidates_);
    candidates_.clear();
  }

  // The nodes at the positions that the first predicate selects, and no others.
  void take_by_position(node_index context) {
    const std::size_t size = positions_->size(context);
    const bool is_reversed = is_listed_reversed();
    const auto node_at = [&](std::size_t index) {
      return positions_->at(context, is_reversed ? size - 1 - index : index);
    };
    if (size == 0) return;
    // Where the other predicates judge each node alone, nodes that earlier contexts gave may be
    // left out: they were judged, and kept or not, then. Counts kept across runs remember nothing
    // of what earlier contexts gave.
    const bool leaves_repeats =
        own_positions_ && std::all_of(step_.predicates.begin() + 1, step_.predicates.end(),
                                      std::mem_fn(&predicate::judges_items_alone));
    const std::size_t wanted = wanted_by_next();
    const auto keep_run = [&](std::size_t first, std::size_t count) {
      if (!leaves_repeats) {
        for (std::size_t index = first; index < first + count && candidates_.size() < wanted;
             ++index) {
          candidates_.push_back(node_at(index));
        }
        return;
      }
      const std::size_t start = candidates_.size();
      const std::size_t lowest = is_reversed ? size - first - count : first;
      own_positions_->visit_new(context, lowest, lowest + count - 1,
                                [&](node_index node) { candidates_.push_back(node); });
      if (is_reversed) std::reverse(candidates_.begin() + start, candidates_.end());
    };
    const predicate& test = step_.predicates.front();
    const auto item_at = [&](std::size_t index) { return item(owner_, node_at(index)); };
    if (known_positions_ && size <= most_exact_positions) {
      test.keep_positions(size, *known_positions_, keep_run);
    } else if (test.is_order_bound()) {
      test.select_in_order(variables_, size, item_at, keep_run);
    } else {
      test.select_runs(variables_, size, item_at, keep_run);
      if (!positions_asked_) known_positions_ = test.positions_for_any_size(variables_);
      positions_asked_ = true;
    }
    keep_passing(candidates_, 1);
    candidates_.clear();
  }

  // How many of the nodes that the first predicate keeps the second can pass, whatever their
  // number, as [1] does.
  std::size_t wanted_by_next() const {
    if (step_.predicates.size() < 2 || !forward_axis(step_.direction)) return all_of_them;
    const std::optional<std::size_t> position = step_.predicates[1].fixed_position();
    return position && !step_.predicates[1].counts_from_end() ? *position : all_of_them;
  }

  // Whether the nodes of each context are listed for the predicates in document order, where the
  // axis goes the other way.
  bool is_listed_reversed() const { return step_.is_sorted && !forward_axis(step_.direction); }

  // How far the axis must be followed.
  std::size_t wanted_from_each() {
    if (step_.predicates.empty()) return enough_;
    const predicate& first = step_.predicates.front();
    if (first.counts_from_end() != is_listed_reversed()) return all_of_them;
    if (!reach_) reach_ = first.reach(variables_);
    return *reach_;
  }

  void add_self(node_index node) {
    datamodel::self_axis({owner_, node}, step_.filter,
                         [&](node_index same) { candidates().push_back(same); });
  }

  void add_new_ancestors(node_index node) {
    for (; node != no_parent && climbed_.insert(node).second; node = owner_[node].parent) {
      add_self(node);
    }
  }

  void add_new_descendants(node_index context) {
    const tree_entry& entry = owner_[context];
    if (!entry.is_container()) return;
    owner_.require_alive(context);
    if (entry.first_child == entry.subtree_end) return;
    scanned_.add(entry.first_child, entry.subtree_end, [&](node_index begin, node_index end) {
      datamodel::scan_descendants(owner_, begin, end, step_.filter,
                                  [&](node_index next) { candidates().push_back(next); });
    });
  }

  // One scan finds them all in document order. Loops would go from parent to parent, and positions
  // count among siblings.
  void children_at_any_depth(node_index context, bool shares_work) {
    owner_.require_alive(context);
    index_list& nodes = candidates();
    const std::size_t start = nodes.size();
    if (shares_work) {
      add_new_descendants(context);
    } else {
      const std::size_t wanted = step_.predicates.empty() ? enough_ : all_of_them;
      datamodel::descendant_axis({owner_, context}, step_.filter, [&](node_index next) {
        nodes.push_back(next);
        return nodes.size() < wanted;
      });
    }
    if (!step_.order_matters) return;
    const auto by_parent = [&](node_index a, node_index b) {
      return owner_[a].parent < owner_[b].parent;
    };
    if (!std::is_sorted(nodes.begin() + start, nodes.end(), by_parent)) {
      std::stable_sort(nodes.begin() + start, nodes.end(), by_parent);
    }
    for (auto first = candidates_.begin(); first != candidates_.end();) {
      const auto end = std::find_if(first, candidates_.end(),
                                    [&](node_index next) { return by_parent(*first, next); });
      keep_passing({first, end});
      first = end;
    }
    candidates_.clear();
  }

  // Applies the predicates in place, and adds the survivors to the result.
  void keep_passing(std::span<node_index> nodes, std::size_t first_predicate = 0) {
    if (nodes.empty()) return;
    for (const predicate& test : std::span(step_.predicates).subspan(first_predicate)) {
      std::size_t kept = 0;
      test.select(
          variables_, nodes.size(), [&](std::size_t index) { return item(owner_, nodes[index]); },
          [&](std::size_t index) { nodes[kept++] = nodes[index]; });
      nodes = nodes.first(kept);
    }
    found_.insert(found_.end(), nodes.begin(), nodes.end());
  }

  const path_step& step_;
  frame variables_;
  const tree& owner_;
  index_list& found_;
  std::size_t enough_;
  index_list candidates_;  // of the current context, for the predicates
  scanned_ranges scanned_;
  std::unordered_set<node_index> climbed_;
  // Where the first predicate picks by position: made for this run, or kept by the step and held
  // by the run.
  std::unique_ptr<axis_positions> own_positions_;
  std::shared_ptr<const axis_positions> held_positions_;
  const axis_positions* positions_ = nullptr;
  std::optional<std::size_t> reach_;  // of the first predicate, once asked
  // Of the first predicate, once one context has had its first node judged.
  std::optional<std::vector<position_run>> known_positions_;
  bool positions_asked_ = false;
};

}  // namespace

void path_step::apply(frame variables, const tree& owner, const index_list& contexts,
                      index_list& found, std::size_t enough) const {
  step_run(*this, variables, owner, found, can_fail() ? all_of_them : enough).from_all(contexts);
}

void remove_repeats(index_list& nodes) {
  if (std::is_sorted(nodes.begin(), nodes.end())) {
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return;
  }
  const auto [lowest, highest] = std::minmax_element(nodes.begin(), nodes.end());
  const node_index base = *lowest;
  const std::size_t extent = *highest - base + 1;
  // A bit for each entry is quickest, unless the nodes are few and far between.
  if (extent / 512 <= nodes.size()) {
    std::vector<bool> seen(extent);
    std::erase_if(nodes, [&](node_index node) {
      if (seen[node - base]) return true;
      seen[node - base] = true;
      return false;
    });
  } else {
    std::unordered_set<node_index> seen;
    std::erase_if(nodes, [&](node_index node) { return !seen.insert(node).second; });
  }
}

}  // namespace korvu::fused

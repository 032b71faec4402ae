#include "evaluation/fused/axis_positions.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "foundations/assertion.hpp"

namespace korvu::fused {
namespace {

// Ranges of entries apart from one another, to which a range adds only its new parts.
class entry_ranges {
 public:
  // Calls `scan` on each part of [begin, end) that is new, in order.
  void add(node_index begin, node_index end, function_ref<void(node_index, node_index)> scan) {
    node_index merged_begin = begin;
    node_index merged_end = end;
    node_index next = begin;  // where a new part may begin
    auto range = ends_.upper_bound(begin);
    if (range != ends_.begin() && std::prev(range)->second >= begin) {
      --range;
      merged_begin = range->first;
      next = std::max(next, range->second);
      merged_end = std::max(merged_end, range->second);
      range = ends_.erase(range);
    }
    for (; range != ends_.end() && range->first <= end; range = ends_.erase(range)) {
      if (next < range->first) scan(next, range->first);
      next = std::max(next, range->second);
      merged_end = std::max(merged_end, range->second);
    }
    if (next < end) scan(next, end);
    ends_.emplace_hint(range, merged_begin, merged_end);
  }

 private:
  std::map<node_index, node_index> ends_;  // by beginning
};

class ancestor_positions final : public axis_positions {
 public:
  ancestor_positions(const tree& owner, const node_filter& filter, bool or_self,
                     std::span<const node_index> contexts)
      : owner_(owner), or_self_(or_self) {
    std::vector<node_index> climbed;
    for (const node_index context : contexts) {
      // Up to a node that is counted already, and down again.
      for (node_index node = context; node != no_parent && !counts_.contains(node);
           node = owner[node].parent) {
        climbed.push_back(node);
      }
      for (; !climbed.empty(); climbed.pop_back()) count(filter, climbed.back());
    }
    for (std::vector<node_index>& nodes : by_count_) std::sort(nodes.begin(), nodes.end());
  }

  // Of every node of the tree, which come after their parents.
  ancestor_positions(const tree& owner, const node_filter& filter, bool or_self)
      : owner_(owner), or_self_(or_self) {
    const std::size_t size = owner.nodes().entries.size();
    every_count_.reserve(size);
    for (node_index node = 0; node < size; ++node) {
      every_count_.push_back(passing_down_to(filter, node));
    }
  }

  std::size_t size(node_index context) const override {
    const node_index base = or_self_ ? context : owner_[context].parent;
    return base == no_parent ? 0 : count_of(base);
  }

  node_index at(node_index context, std::size_t index) const override {
    KORVU_ASSERT(index < size(context));
    return with_count(context, size(context) - index);
  }

  void visit_new(node_index context, std::size_t first, std::size_t last,
                 function_ref<void(node_index)> visit) override {
    const std::uint32_t lowest = static_cast<std::uint32_t>(size(context) - last);
    std::uint32_t count = static_cast<std::uint32_t>(size(context) - first);
    for (node_index node = at(context, first);;) {
      const auto [given, is_new] = given_down_to_.try_emplace(node, lowest);
      if (is_new) {
        visit(node);
        --count;
      } else if (given->second <= lowest) {
        return;
      } else {
        count = given->second - 1;
        given->second = lowest;
      }
      if (count < lowest) return;
      node = with_count(node, count);
    }
  }

 private:
  // The node with that count among the ancestors or self of `below`.
  node_index with_count(node_index below, std::size_t count) const {
    KORVU_ASSERT(count < by_count_.size());
    const std::vector<node_index>& nodes = by_count_[count];
    const auto after = std::upper_bound(nodes.begin(), nodes.end(), below);
    // Each count from 1 to that of `below` belongs to a passing ancestor or self of it, which comes
    // no later; one beyond would leave no node before it.
    KORVU_ASSERT(after != nodes.begin());
    return *std::prev(after);
  }

  void count(const node_filter& filter, node_index node) {
    counts_.emplace(node, passing_down_to(filter, node));
  }

  // The count of a node whose parent is counted.
  std::uint32_t passing_down_to(const node_filter& filter, node_index node) {
    const node_index parent = owner_[node].parent;
    std::uint32_t passing = parent == no_parent ? 0 : count_of(parent);
    if (filter.passes(owner_, node)) {
      ++passing;
      if (by_count_.size() <= passing) by_count_.resize(passing + 1);
      by_count_[passing].push_back(node);
    }
    return passing;
  }

  std::uint32_t count_of(node_index node) const {
    return every_count_.empty() ? counts_.at(node) : every_count_[node];
  }

  const tree& owner_;
  bool or_self_;
  // Of each node climbed, the passing nodes from the root down to it.
  std::unordered_map<node_index, std::uint32_t> counts_;
  std::vector<std::uint32_t> every_count_;  // in place of those, by index, for the whole tree
  std::vector<std::vector<node_index>> by_count_;  // in document order
  // Of each node given, the count down to which the passing nodes above it are given too.
  std::unordered_map<node_index, std::uint32_t> given_down_to_;
};

class descendant_positions final : public axis_positions {
 public:
  descendant_positions(const tree& owner, const node_filter& filter, bool or_self,
                       std::span<const node_index> contexts)
      : owner_(owner), filter_(filter), or_self_(or_self) {
    std::vector<std::pair<node_index, node_index>> subtrees;
    for (const node_index context : contexts) {
      const tree_entry& entry = owner[context];
      if (entry.is_container() && entry.first_child < entry.subtree_end) {
        subtrees.emplace_back(entry.first_child, entry.subtree_end);
      }
    }
    std::sort(subtrees.begin(), subtrees.end());
    for (const auto& [begin, end] : subtrees) {
      if (!spans_.empty() && begin < spans_.back().end) continue;  // within the one before
      add_span(begin, end);
    }
  }

  // Of every node of the tree.
  descendant_positions(const tree& owner, const node_filter& filter, bool or_self)
      : owner_(owner), filter_(filter), or_self_(or_self) {
    add_span(0, static_cast<node_index>(owner.nodes().entries.size()));
  }

  std::size_t size(node_index context) const override {
    return is_self_passing(context) + below(context);
  }

  node_index at(node_index context, std::size_t index) const override {
    if (is_self_passing(context)) {
      if (index == 0) return context;
      --index;
    }
    KORVU_ASSERT(index < below(context));
    const tree_entry& entry = owner_[context];
    const std::size_t base = base_of(entry.first_child);
    const std::uint32_t wanted = counts_[base + entry.first_child] + std::uint32_t(index);
    // The first entry after which more than the wanted count pass is the one.
    const auto after =
        std::upper_bound(counts_.begin() + std::ptrdiff_t(base + entry.first_child + 1),
                         counts_.begin() + std::ptrdiff_t(base + entry.subtree_end + 1), wanted);
    return static_cast<node_index>(std::size_t(after - counts_.begin()) - base - 1);
  }

  void visit_new(node_index context, std::size_t first, std::size_t last,
                 function_ref<void(node_index)> visit) override {
    const node_index begin = at(context, first);
    // An attribute is no descendant, so the ranges never hold it as given.
    if (begin == context && owner_.is_attached(context)) {
      visit(context);
      if (first == last) return;
      ++first;
    }
    given_.add(at(context, first), at(context, last) + 1, [&](node_index from, node_index to) {
      for (node_index node = from; node < to; ++node) {
        if (node == context || passes_below(node)) visit(node);
      }
    });
  }

 private:
  // The entries from `begin` to `end`, and where their counts start.
  struct span {
    node_index begin;
    node_index end;
    std::size_t offset;
  };

  void add_span(node_index begin, node_index end) {
    spans_.push_back({begin, end, counts_.size()});
    std::uint32_t passing = 0;
    counts_.push_back(passing);
    for (node_index node = begin; node < end; ++node) {
      passing += passes_below(node);
      counts_.push_back(passing);
    }
  }

  bool passes_below(node_index node) const {
    return filter_.passes(owner_, node) && !owner_.is_attached(node);
  }

  bool is_self_passing(node_index context) const {
    return or_self_ && filter_.passes(owner_, context);
  }

  std::size_t below(node_index context) const {
    const tree_entry& entry = owner_[context];
    if (!entry.is_container() || entry.first_child == entry.subtree_end) return 0;
    const std::size_t base = base_of(entry.first_child);
    return counts_[base + entry.subtree_end] - counts_[base + entry.first_child];
  }

  // What, added to an entry of a span, gives the index of its count. It wraps around, as unsigned
  // numbers do, where the span begins after its counts.
  std::size_t base_of(node_index entry) const {
    const auto next = std::upper_bound(spans_.begin(), spans_.end(), entry,
                                       [](node_index at, const span& s) { return at < s.begin; });
    return std::prev(next)->offset - std::prev(next)->begin;
  }

  const tree& owner_;
  node_filter filter_;
  bool or_self_;
  std::vector<span> spans_;            // apart, in order
  std::vector<std::uint32_t> counts_;  // of each span's entries, how many before each one pass
  entry_ranges given_;
};

// The children of every node of the tree that pass the filter, those of each parent together and in
// document order, so that a step taken from one parent at a time finds its size and each position
// at once.
class child_positions final : public axis_positions {
 public:
  child_positions(const tree& owner, const node_filter& filter) {
    const std::size_t size = owner.nodes().entries.size();
    const auto passes = [&](node_index node) {
      return owner[node].parent != no_parent && !owner.is_attached(node) &&
             filter.passes(owner, node);
    };
    starts_.assign(size + 1, 0);
    for (node_index node = 0; node < size; ++node) {
      if (passes(node)) ++starts_[owner[node].parent + 1];
    }
    for (std::size_t parent = 0; parent < size; ++parent) starts_[parent + 1] += starts_[parent];
    children_.resize(starts_.back());
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (node_index node = 0; node < size; ++node) {
      if (passes(node)) children_[next[owner[node].parent]++] = node;
    }
  }

  std::size_t size(node_index context) const override {
    return starts_[context + 1] - starts_[context];
  }

  node_index at(node_index context, std::size_t index) const override {
    KORVU_ASSERT(index < size(context));
    return children_[starts_[context] + index];
  }

  void visit_new(node_index context, std::size_t first, std::size_t last,
                 function_ref<void(node_index)> visit) override {
    for (std::size_t index = first; index <= last; ++index) visit(at(context, index));
  }

 private:
  std::vector<std::uint32_t> starts_;  // of each parent's children, and the end of the last
  std::vector<node_index> children_;
};

}  // namespace

namespace {

// The positions of the axis, counted from the contexts given, or from every node.
template <typename... Contexts>
std::unique_ptr<axis_positions> positions_of(axis direction, const tree& owner,
                                             const node_filter& filter, Contexts... contexts) {
  if (owner.has_deletions()) return nullptr;
  switch (direction) {
    case axis::ancestor:
    case axis::ancestor_or_self:
      return std::make_unique<ancestor_positions>(owner, filter, direction != axis::ancestor,
                                                  contexts...);
    case axis::descendant:
    case axis::descendant_or_self:
      return std::make_unique<descendant_positions>(owner, filter, direction != axis::descendant,
                                                    contexts...);
    case axis::child:
      if constexpr (sizeof...(Contexts) == 0)
        return std::make_unique<child_positions>(owner, filter);
      return nullptr;
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<axis_positions> axis_positions::of(axis direction, const tree& owner,
                                                   const node_filter& filter,
                                                   std::span<const node_index> contexts) {
  return positions_of(direction, owner, filter, contexts);
}

std::unique_ptr<axis_positions> axis_positions::of_tree(axis direction, const tree& owner,
                                                        const node_filter& filter) {
  return positions_of(direction, owner, filter);
}

}  // namespace korvu::fused

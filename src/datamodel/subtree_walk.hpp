// A walk over a node and its descendants in document order, as they stood at some moment.
//
// It comes to a document or an element twice, before and after the children, and to any other node
// once. It does not come to the attributes and namespace nodes of an element.
#pragma once

#include <algorithm>
#include <vector>

#include "datamodel/node.hpp"

namespace korvu {

class subtree_walk {
 public:
  // A root that was deleted before `when` is walked as it last stood.
  explicit subtree_walk(place root, moment when = present)
      : owner_(root.owner),
        when_(std::min(when, root.owner.last_alive(root.index))),
        next_(root.index),
        end_(root.owner.after(root.index)) {}

  // Takes one step. False when the walk is over.
  bool advance() {
    while (next_ < end_ && owner_.was_deleted(next_, when_)) next_ = owner_.skip_deleted(next_);
    is_leaving_ = next_ >= end_;
    if (is_leaving_) {
      if (open_.empty()) return false;
      current_ = open_.back().container;
      end_ = open_.back().outer_end;
      open_.pop_back();
      return true;
    }
    current_ = next_++;
    if (const tree_entry& entry = owner_[current_]; entry.is_container()) {
      open_.push_back({current_, end_});
      next_ = entry.first_child;
      end_ = entry.subtree_end;
    }
    return true;
  }

  // Leaves the container that the walk has just entered, without a step for that.
  void skip_content() {
    next_ = end_;
    advance();
  }

  place current() const { return {owner_, current_}; }
  bool is_leaving() const { return is_leaving_; }
  moment when() const { return when_; }

  // Visits the namespace nodes and then the attributes of the current document or element.
  template <typename Visitor>
  void for_each_attached(Visitor visit) const {
    for (node_index node = current_ + 1; node < owner_[current_].first_child; ++node) {
      if (!owner_.was_deleted(node, when_)) visit(place{owner_, node});
    }
  }

 private:
  struct level {
    node_index container;
    node_index outer_end;
  };

  const tree& owner_;
  moment when_;
  node_index current_ = 0;
  node_index next_;
  node_index end_;  // of the innermost open container
  bool is_leaving_ = false;
  std::vector<level> open_;
};

}  // namespace korvu

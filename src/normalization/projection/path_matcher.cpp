#include "normalization/projection/path_matcher.hpp"

#include <utility>

#include "foundations/error.hpp"

namespace korvu {
namespace {

bool matches_name(const rqname& pattern, const tested_node& node) {
  return node.kind == ElementNode && (pattern.local == node.name || pattern.local == "*") &&
         (pattern.uri.is_wildcard || pattern.uri.text == node.uri);
}

bool eval_node_test(const cnode_test& test, const tested_node& node) {
  if (const auto* named = std::get_if<NameTest<rqname>>(&test))
    return matches_name(named->name, node);
  const auto& kind_test = std::get<KindTest>(test);
  switch (kind_test.kind) {
    case KindTest::comment: return node.kind == CommentNode;
    case KindTest::text: return node.kind == TextNode;
    case KindTest::node: return true;
    case KindTest::processing_instruction: break;
  }
  return node.kind == ProcessingInstructionNode &&
         (!kind_test.target || *kind_test.target == node.name);
}

}  // namespace

path_matcher::path_matcher(std::span<const projection_path> paths) {
  for (const projection_path& path : paths) {
    const position first = links_.size();
    first_steps_.push_back(first);
    for (const path_step& step : path.steps) links_.push_back({step});
    links_.push_back({.node_only = path.node_only});
    for (std::size_t i = path.steps.size(); i-- > 0;) {
      const axis direction = path.steps[i].direction;
      links_[first + i].reverse_ahead =
          forward_axis(direction) ? links_[first + i + 1].reverse_ahead : direction;
    }
  }
}

projection_action path_matcher::inside_document() {
  enter();
  for (const position first : first_steps_) reach(first, {DocumentNode});
  return action();
}

projection_action path_matcher::one_step(const tested_node& child) {
  const std::size_t parent_start = set_starts_.back();
  enter();
  for (std::size_t i = parent_start; i != set_starts_.back(); ++i) {
    const position next = pending_[i];
    const path_step& step = *links_[next].step;
    if (step.direction != axis::child) add_pending(next);
    if (eval_node_test(step.test, child)) reach(next + 1, child);
  }
  return action();
}

void path_matcher::leave() {
  pending_.resize(set_starts_.back());
  set_starts_.pop_back();
}

void path_matcher::enter() {
  set_starts_.push_back(pending_.size());
  ++node_number_;
  failed_here_.clear();
  needs_node_ = needs_subtree_ = needs_attributes_ = false;
}

// The node has passed the step before `next`. The steps that stay on it are tried at once, and a
// failed one does not end the walk: the outcome of the last of them decides whether the node
// goes on along the path, except at the document node, where a failure ends it.
void path_matcher::reach(position next, const tested_node& node) {
  bool passed = true;
  for (;; ++next) {
    const link& current = links_[next];
    const bool stays = current.step && (current.step->direction == axis::self ||
                                        current.step->direction == axis::descendant_or_self);
    if (!stays && !passed) return;
    // From a link that was reached before, the walk would go as it went then.
    if (std::exchange(links_[next].reached_by, node_number_) == node_number_) return;
    if (!current.step) {
      (current.node_only ? needs_node_ : needs_subtree_) = true;
      return;
    }
    switch (current.step->direction) {
      case axis::child:
      case axis::descendant: return add_pending(next);
      case axis::descendant_or_self: add_pending(next); break;
      case axis::self: break;
      case axis::attribute: needs_attributes_ = true; [[fallthrough]];
      default: return refuse_reverse_steps(next);
    }
    passed = eval_node_test(current.step->test, node);
    if (!passed) {
      failed_here_.push_back(next);
      if (node.kind == DocumentNode) return;
    }
  }
}

void path_matcher::add_pending(position next) {
  if (std::exchange(links_[next].pending_in, node_number_) != node_number_)
    pending_.push_back(next);
}

projection_action path_matcher::action() const {
  using enum projection_action;
  const auto own = std::span(pending_).subspan(set_starts_.back());
  if (needs_subtree_) {
    for (const position next : own) refuse_reverse_steps(next);
    // The result of a call stands for any node of the subtree, and another may pass the test.
    for (const position next : failed_here_) refuse_reverse_steps(next);
    return Keep_subtree;
  }
  if (needs_node_) return own.empty() ? Keep_element : Descend_all;
  return own.empty() && !needs_attributes_ ? Skip : Descend_needed;
}

// For a path that is followed no further, but could still come back up.
void path_matcher::refuse_reverse_steps(position next) const {
  const std::optional<axis> direction = links_[next].reverse_ahead;
  if (!direction) return;
  const std::string name = direction == axis::parent     ? "parent"
                           : direction == axis::ancestor ? "ancestor"
                                                         : "ancestor-or-self";
  throw error::query(error::Prototype_Error,
                     "Cannot perform projection with " + name + " axis involved");
}

}  // namespace korvu

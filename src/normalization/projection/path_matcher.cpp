#include "normalization/projection/path_matcher.hpp"

#include <algorithm>
#include <utility>

#include "foundations/error.hpp"
#include "foundations/memos.hpp"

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

bool tests_any_node(const path_step& step) {
  const auto* kind_test = std::get_if<KindTest>(&step.test);
  return kind_test && kind_test->kind == KindTest::node;
}

bool is_downward(axis direction) {
  return direction == axis::descendant || direction == axis::descendant_or_self;
}

// descendant::node(), or descendant::node()/child::node(), at the end of a path: pending at a
// node, either reaches each node below it. The child step is pending wherever the other is, as
// any node passes the test on the way to it.
bool reaches_every_node_below(std::span<const path_step> rest) {
  if (rest.empty() || !is_downward(rest[0].direction) || !tests_any_node(rest[0])) return false;
  return rest.size() == 1 ||
         (rest.size() == 2 && rest[1].direction == axis::child && tests_any_node(rest[1]));
}

}  // namespace

path_matcher::path_matcher(std::span<const projection_path> paths)
    : remembers_(memos_may_answer()) {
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
    for (std::size_t i = 0; i < path.steps.size(); ++i) {
      links_[first + i].keeps_all_below =
          reaches_every_node_below(std::span(path.steps).subspan(i));
    }
  }
}

projection_action path_matcher::inside_document() {
  enter();
  for (const position first : first_steps_) reach(first, {DocumentNode});
  // The document node is there in any case, so the paths need not keep it themselves.
  const projection_action taken =
      keeps_whole_subtree(pending_) ? projection_action::Keep_subtree : action();
  open_.push_back(set_of_pending());
  return taken;
}

projection_action path_matcher::one_step(const tested_node& child) {
  const set_number parent = open_.back();
  // A text has no name, so its decision is the set's own. It is found by the set's number, since
  // making a set below may move the decisions.
  const bool is_text = child.kind == TextNode;
  if (is_text && text_decisions_[parent]) return taken(*text_decisions_[parent]);
  const bool is_element = child.kind == ElementNode;
  if (is_element && last_element_ && last_element_->parent == parent &&
      last_element_->name == child.name && last_element_->uri == child.uri) {
    return taken(last_element_->decided);
  }
  seen_.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
  seen_ += static_cast<char>(child.kind);
  (seen_ += child.name) += '\0';
  seen_ += child.uri;
  if (!is_text && remembers_) {
    if (const auto known = decided_.find(seen_); known != decided_.end()) {
      if (is_element) remember_element(parent, child, known->second);
      return taken(known->second);
    }
  }

  enter();
  for (const position next : sets_[parent]) {
    const path_step& step = *links_[next].step;
    if (step.direction != axis::child) add_pending(next);
    if (eval_node_test(step.test, child)) reach(next + 1, child);
  }
  const decision decided{action(), needs_attributes_, set_of_pending()};
  if (remembers_ && is_text) {
    text_decisions_[parent] = decided;
  } else if (remembers_ && decided_.size() < most_decisions) {
    decided_.emplace(seen_, decided);
  }
  if (remembers_ && is_element) remember_element(parent, child, decided);
  return taken(decided);
}

void path_matcher::remember_element(set_number parent, const tested_node& child,
                                    const decision& decided) {
  if (!last_element_) last_element_.emplace();
  last_element_->parent = parent;
  last_element_->name.assign(child.name);
  last_element_->uri.assign(child.uri);
  last_element_->decided = decided;
}

projection_action path_matcher::taken(const decision& decided) {
  needs_attributes_ = decided.needs_attributes;
  open_.push_back(decided.children);
  return decided.taken;
}

void path_matcher::leave() { open_.pop_back(); }

void path_matcher::enter() {
  pending_.clear();
  ++node_number_;
  failed_here_.clear();
  needs_node_ = needs_subtree_ = needs_attributes_ = false;
}

path_matcher::set_number path_matcher::set_of_pending() {
  // Kept in the order in which the steps were reached, which decides the error that a node meets.
  seen_set_.assign(reinterpret_cast<const char*>(pending_.data()),
                   pending_.size() * sizeof(position));
  const auto [found, is_new] = set_numbers_.try_emplace(seen_set_, sets_.size());
  if (is_new) {
    sets_.push_back(pending_);
    text_decisions_.emplace_back();
  }
  return found->second;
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
  const std::span<const position> own = pending_;
  if (needs_subtree_) {
    for (const position next : own) refuse_reverse_steps(next);
    // The result of a call stands for any node of the subtree, and another may pass the test.
    for (const position next : failed_here_) refuse_reverse_steps(next);
    return Keep_subtree;
  }
  if (needs_node_ && keeps_whole_subtree(own)) return Keep_subtree;
  if (needs_node_) return own.empty() ? Keep_element : Descend_all;
  return own.empty() && !needs_attributes_ ? Skip : Descend_needed;
}

bool path_matcher::keeps_whole_subtree(std::span<const position> pending) const {
  if (!remembers_) return false;
  const auto keeps_all = [&](position next) { return links_[next].keeps_all_below; };
  const auto may_come_back = [&](position next) { return links_[next].reverse_ahead.has_value(); };
  return std::any_of(pending.begin(), pending.end(), keeps_all) &&
         std::none_of(pending.begin(), pending.end(), may_come_back) &&
         std::none_of(failed_here_.begin(), failed_here_.end(), may_come_back);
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

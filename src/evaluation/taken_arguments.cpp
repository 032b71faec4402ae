/*
 * Finds the reads of a function's parameters that may take the argument's value, since nothing
 * needs it afterwards. One walk over the body lists the reads of each parameter in the order met,
 * and notes ranges of reads that must leave the value in place. When the walk is done, the reads
 * that lie in no such range are returned. The survey supplies the reads that happen unseen,
 * through the hidden parameters of called functions.
 */
#include "evaluation/taken_arguments.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundations/stack_guard.hpp"
#include "foundations/syntax/traversal.hpp"

namespace korvu {
namespace {

// The reads of one parameter below a node: a range of those met, and whether there are any,
// including those of calls, which are met as null.
struct reads {
  // A half-open range of positions in the list of reads met for one parameter.
  std::size_t begin;
  std::size_t end;

  bool any() const { return begin != end; }
};

class read_finder {
 public:
  read_finder(const survey& facts, const std::vector<uqname>& parameters)
      : facts_(facts),
        parameters_(parameters),
        met_(parameters.size()),
        clashes_(parameters.size()) {}

  std::unordered_set<const cexpr*> taking(const cexpr& body) {
    walk(body, std::vector<bool>(parameters_.size(), true));
    std::unordered_set<const cexpr*> found;
    for (std::size_t p = 0; p < parameters_.size(); ++p) {
      // How many noted ranges hold each read.
      std::vector<int> held(met_[p].size() + 1);
      for (const reads& clash : clashes_[p]) {
        // Marks where ranges open and close, so that one pass yields the depth at each read. With
        // three reads and the range from 0 to 2, the marks are 1, 0, -1, 0 and the depths 1, 1, 0:
        // only the third read takes. The extra element is for ranges that end behind the last
        // read.
        ++held[clash.begin];
        --held[clash.end];
      }
      int depth = 0;
      for (std::size_t i = 0; i < met_[p].size(); ++i) {
        depth += held[i];
        // A null stands for a call and has no node to return, yet it still counted in the ranges
        // that hold back other reads.
        if (depth == 0 && met_[p][i]) found.insert(met_[p][i]);
      }
    }
    return found;
  }

 private:
  using summary = std::vector<reads>;  // by parameter

  summary walk(const cexpr& node, const std::vector<bool>& visible) {
    check_stack();
    const std::size_t count = parameters_.size();
    summary own(count);
    // The lists only grow during the walk, and a node's own reads are added before those of its
    // children. All reads below a node thus form one unbroken range from here on.
    for (std::size_t p = 0; p < count; ++p) own[p] = {met_[p].size(), met_[p].size()};
    meet_own_reads(node, visible);
    for (std::size_t p = 0; p < count; ++p) own[p].end = met_[p].size();

    std::vector<summary> children;
    for_each_child(node, [&](const cexpr_ptr& child, const child_scope& scope) {
      std::vector<bool> inside = visible;
      // Inside a scope that binds the same name, a read means the inner variable and must not be
      // listed for the parameter.
      for (std::size_t p = 0; p < count; ++p) inside[p] = inside[p] && !scope.binds(parameters_[p]);
      summary below = walk(*child, inside);
      // Even a lone read is held back here, because the next round of the loop needs the value
      // again.
      if (scope.repeats) {
        for (std::size_t p = 0; p < count; ++p) clash(p, below[p]);
      }
      children.push_back(std::move(below));
    });

    for (std::size_t p = 0; p < count; ++p) {
      std::vector<reads> parts{own[p]};
      for (const summary& child : children) parts.push_back(child[p]);
      combine(node, p, parts);
    }
    summary all(count);
    for (std::size_t p = 0; p < count; ++p) all[p] = {own[p].begin, met_[p].size()};
    return all;
  }

  void meet_own_reads(const cexpr& node, const std::vector<bool>& visible) {
    if (const uqname* read = variable_read_by(node)) {
      for (std::size_t p = 0; p < parameters_.size(); ++p) {
        if (visible[p] && *read == parameters_[p]) met_[p].push_back(&node);
      }
    }
    const auto* call = node.as<CCall>();
    const CDefinedFunction* callee = call ? facts_.definition_of(*call) : nullptr;
    if (!callee) return;
    for (const uqname& hidden : facts_.hidden_parameters(*callee)) {
      for (std::size_t p = 0; p < parameters_.size(); ++p) {
        if (visible[p] && hidden == parameters_[p]) met_[p].push_back(nullptr);
      }
    }
  }

  // `parts` are the node's own reads, then those of each child in order.
  void combine(const cexpr& node, std::size_t p, const std::vector<reads>& parts) {
    // Only one branch runs, so reads in different branches do not hinder each other. In `if ($x)
    // then $x else $x` just the condition is held back, and both branches may take. Without a read
    // in a branch, the condition may take as well.
    if (node.is<CIf>()) {
      const reads& condition = parts[1];
      if (parts[2].any() || parts[3].any()) clash(p, condition);
      return;
    }
    if (node.is<CTypeswitch>()) {
      // The operand's value stays bound while a case runs.
      const reads& operand = parts[1];
      const bool in_cases =
          std::any_of(parts.begin() + 2, parts.end(), [](const reads& part) { return part.any(); });
      // Holds back the operand and the cases together. If only the cases read the parameter, they
      // are alternatives and stay free.
      if (operand.any() && in_cases) clash(p, {operand.begin, parts.back().end});
      return;
    }
    const auto with_reads =
        std::count_if(parts.begin(), parts.end(), [](const reads& part) { return part.any(); });
    // For other nodes nothing is assumed about which part reads last, so in ($x, $x) neither read
    // takes. A single part with reads was already judged by its own walk.
    if (with_reads > 1) clash(p, {parts.front().begin, parts.back().end});
  }

  void clash(std::size_t p, reads range) {
    if (range.any()) clashes_[p].push_back(range);
  }

  const survey& facts_;
  const std::vector<uqname>& parameters_;
  std::vector<std::vector<const cexpr*>> met_;  // by parameter
  std::vector<std::vector<reads>> clashes_;     // likewise
};

}  // namespace

// The result holds addresses of nodes in the function's body, and means nothing once that body is
// gone.
std::unordered_set<const cexpr*> taking_reads(const survey& facts,
                                              const CDefinedFunction& function) {
  return read_finder(facts, function.parameters).taking(*function.body);
}

}  // namespace korvu

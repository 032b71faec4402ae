// The node test of a step, compiled to integer comparisons.
#pragma once

#include <cstdint>
#include <string>

#include "datamodel/tree.hpp"
#include "foundations/syntax/cexpr.hpp"

namespace korvu {

class node_filter {
 public:
  // Passes every node.
  node_filter() = default;
  // Passes the nodes of one kind.
  explicit node_filter(node_kind kind) : kinds_(bit_of(kind)) {}
  node_filter(axis direction, const cnode_test& test);

  bool passes(const tree& owner, node_index node) const {
    const tree_entry& entry = owner[node];
    if (check_ == check::symbol) return entry.name == symbol_ && entry.kind == kind_;
    if (!(kinds_ & bit_of(entry.kind))) return false;
    return check_ == check::nothing || passes_by_text(owner, node);
  }

 private:
  // What is asked of a node besides its kind.
  enum class check : std::uint8_t { nothing, symbol, pattern, target };

  static constexpr std::uint8_t bit_of(node_kind kind) { return 1U << static_cast<int>(kind); }

  void require_kind(const KindTest& test);
  void require_name(node_kind kind, const rqname& name);
  bool passes_by_text(const tree& owner, node_index node) const;

  check check_ = check::nothing;
  std::uint8_t kinds_ = UINT8_MAX;
  node_kind kind_ = ElementNode;  // of a name test
  std::uint32_t symbol_ = 0;      // the name, or the pattern with one wildcard
  std::string target_;            // of a processing instruction
};

}  // namespace korvu

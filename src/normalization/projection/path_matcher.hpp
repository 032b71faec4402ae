// Follows projection paths down a document as it is read, and says which nodes to build.
//
// All steps lie in one array, so a pending path is the index of the step that comes next. Each
// open element has a set of them, which its children are tested against. A set holds no index
// twice, so the work for a node is bounded by the size of the paths, however deep the node lies.
//
// What a child gets depends only on its parent's set and on the child's kind and name, so each
// set is numbered once, and the decision for a set and a name is remembered: most nodes of a
// document then cost one look-up, however many paths there are, and an element with the name and
// the parent's set of the one before costs a comparison. Where a kept node's set holds a
// path that keeps every node below it, and no path that could come back up, the node keeps its
// subtree, and the loader reads that the plain way, testing nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/hashing.hpp"
#include "normalization/projection/projection_path.hpp"

namespace korvu {

enum class projection_action {
  Keep_subtree,
  Keep_element,    // with its attributes, but without its content
  Skip,            // and everything below it
  Descend_all,     // keep the node with its attributes, and test its children
  Descend_needed,  // test its children, and keep the node only if something of it is kept
};

// What node tests look at.
struct tested_node {
  node_kind kind;
  std::string_view name = {};  // an element's local name, or an instruction's target
  std::string_view uri = {};
};

class path_matcher {
 public:
  // The paths are those of one document.
  explicit path_matcher(std::span<const projection_path> paths);

  // Each of these two enters a node, whose children are then tested until it is left. A reverse
  // step cannot be followed in a stream: reaching one throws Prototype_Error.
  projection_action inside_document();
  projection_action one_step(const tested_node& child);
  void leave();

  // Whether some path goes on to the attributes of the node that was just entered.
  bool needs_attributes() const { return needs_attributes_; }

 private:
  using position = std::uint32_t;
  using set_number = std::uint32_t;

  // What a child of a node with a given set gets.
  struct decision {
    projection_action taken;
    bool needs_attributes;
    set_number children;
  };
  // A document of many distinct names would otherwise make the memory grow with it.
  static constexpr std::size_t most_decisions = 1 << 14;

  struct link {
    std::optional<path_step> step;  // absent at the end of a path
    bool node_only;
    std::optional<axis> reverse_ahead;  // the first reverse axis from here on
    // Whether the path from here on keeps each node below the node where it is pending.
    bool keeps_all_below = false;
    // The numbers of the last nodes that reached this link, and that passed it to their children.
    std::uint64_t reached_by = 0;
    std::uint64_t pending_in = 0;
  };

  void enter();
  set_number set_of_pending();
  projection_action taken(const decision& decided);
  void remember_element(set_number parent, const tested_node& child, const decision& decided);
  void reach(position next, const tested_node& node);
  void add_pending(position next);
  projection_action action() const;
  bool keeps_whole_subtree(std::span<const position> pending) const;
  void refuse_reverse_steps(position next) const;

  // Whether decisions are remembered, and whole subtrees are kept without testing their nodes.
  bool remembers_;
  std::vector<link> links_;
  std::vector<position> first_steps_;
  std::vector<std::vector<position>> sets_;  // by their numbers
  string_map<set_number> set_numbers_;       // by the bytes of the set
  std::vector<set_number> open_;             // the sets of the entered nodes
  // By the parent's set number, then the child's kind, name and namespace.
  string_map<decision> decided_;
  std::vector<std::optional<decision>> text_decisions_;  // by the set number
  // The element decided last, which a run of siblings or a chain of nested elements of one name
  // meets again, and which spares them building the key.
  struct last_element {
    set_number parent;
    std::string name, uri;
    decision decided;
  };
  std::optional<last_element> last_element_;
  std::string seen_, seen_set_;  // keys, reused

  // Of the node that was entered last.
  std::uint64_t node_number_ = 0;
  std::vector<position> pending_;      // the set for its children
  std::vector<position> failed_here_;  // the steps that would have stayed on it
  bool needs_node_ = false;
  bool needs_subtree_ = false;
  bool needs_attributes_ = false;
};

}  // namespace korvu

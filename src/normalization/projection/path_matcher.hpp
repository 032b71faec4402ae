// Follows projection paths down a document as it is read, and says which nodes to build.
//
// All steps lie in one array, so a pending path is the index of the step that comes next. Each
// open element has a set of them, which its children are tested against. A set holds no index
// twice, so the work for a node is bounded by the size of the paths, however deep the node lies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

  struct link {
    std::optional<path_step> step;  // absent at the end of a path
    bool node_only;
    std::optional<axis> reverse_ahead;  // the first reverse axis from here on
    // The numbers of the last nodes that reached this link, and that passed it to their children.
    std::uint64_t reached_by = 0;
    std::uint64_t pending_in = 0;
  };

  void enter();
  void reach(position next, const tested_node& node);
  void add_pending(position next);
  projection_action action() const;
  void refuse_reverse_steps(position next) const;

  std::vector<link> links_;
  std::vector<position> first_steps_;
  std::vector<position> pending_;        // the sets of the entered nodes, end to end
  std::vector<std::size_t> set_starts_;  // indices into pending_

  // Of the node that was entered last.
  std::uint64_t node_number_ = 0;
  std::vector<position> failed_here_;  // the steps that would have stayed on it
  bool needs_node_ = false;
  bool needs_subtree_ = false;
  bool needs_attributes_ = false;
};

}  // namespace korvu

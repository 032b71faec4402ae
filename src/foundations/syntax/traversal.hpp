// The one place that knows the children of each core kind and the variables bound around them.
#pragma once

#include "foundations/function_ref.hpp"
#include "foundations/syntax/cexpr.hpp"

namespace korvu {

// What a node does to one of its children.
struct child_scope {
  const uqname* variable = nullptr;  // bound around the child
  const uqname* position = nullptr;  // likewise
  bool repeats = false;              // the child runs once per item or tuple

  bool binds(const uqname& name) const {
    return (variable && *variable == name) || (position && *position == name);
  }
};

// Visits the children in the order in which they are evaluated.
void for_each_child(const cexpr& node,
                    function_ref<void(const cexpr_ptr&, const child_scope&)> visit);

// The node with each child replaced; the same node if no child changed.
cexpr_ptr map_children(const cexpr_ptr& node,
                       function_ref<cexpr_ptr(const cexpr_ptr&, const child_scope&)> replace);

// The variable that the node itself reads: its own name, or $kvu:dot for a step. Otherwise null.
const uqname* variable_read_by(const cexpr& node);

}  // namespace korvu

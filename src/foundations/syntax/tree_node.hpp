// The shape that the nodes of all syntax trees share.
#pragma once

#include <utility>
#include <variant>

#include "foundations/finfo.hpp"
#include "foundations/ref.hpp"

namespace korvu {

// What the node is, and where it was written. Nodes are shared through a ref to const.
template <typename Desc>
struct tree_node : ref_counted {
  tree_node(Desc what, const finfo& where) : desc(std::move(what)), loc(where) {}

  template <typename Kind>
  bool is() const {
    return std::holds_alternative<Kind>(desc);
  }
  // Null for a node of another kind.
  template <typename Kind>
  const Kind* as() const {
    return std::get_if<Kind>(&desc);
  }

  Desc desc;
  finfo loc;
};

}  // namespace korvu

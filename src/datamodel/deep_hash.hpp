// A hash of items that agrees with their deep equality.
//
// The hash of an element is made from those of its children. Those of large subtrees are
// remembered, so hashing nodes that lie inside one another takes time linear in their tree.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "datamodel/item.hpp"

namespace korvu::datamodel {

// Nothing may be deleted while one of these is in use.
class deep_hash {
 public:
  std::size_t operator()(const item& hashed) const;

 private:
  std::size_t of_subtree(place root) const;

  mutable std::unordered_map<nodeid, std::size_t> large_subtrees_;
};

}  // namespace korvu::datamodel

// Lists of paths as the analysis handles them: joined in constant time, and derived from others.
#pragma once

#include <list>
#include <utility>

#include "normalization/projection/projection_path.hpp"

namespace korvu {

using path_list = std::list<projection_path>;

// Empties the lists that it is given.
template <typename... Lists>
path_list joined(path_list&& first, Lists&&... others) {
  path_list all = std::move(first);
  (all.splice(all.end(), std::forward<Lists>(others)), ...);
  return all;
}

namespace path_struct {

// The same nodes with everything below them.
path_list imposes_subtree(path_list paths);
// The document nodes above them.
path_list roots_of(const path_list& paths);
// The attributes of every element that may lie above them.
path_list ancestor_attributes_of(const path_list& paths);

// Keeps the last of equal paths.
projection_paths distinct(path_list paths);

}  // namespace path_struct
}  // namespace korvu

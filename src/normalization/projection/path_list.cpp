/*
 * Derives further projection paths from collected ones and flattens a list into a sequence without
 * duplicates; a caller's list changes only if it is moved in.
 */
#include "normalization/projection/path_list.hpp"

#include <iterator>

#include "foundations/utilities.hpp"

namespace korvu::path_struct {

path_list imposes_subtree(path_list paths) {
  for (projection_path& path : paths) path.node_only = false;
  return paths;
}

path_list roots_of(const path_list& paths) {
  path_list roots;
  for (const projection_path& path : paths) roots.push_back({path.document});
  return roots;
}

path_list ancestor_attributes_of(const path_list& paths) {
  const NameTest<rqname> any_name{namespaces::wildcard_rqname()};
  path_list attributes;
  for (const projection_path& path : paths) {
    projection_path prefix{path.document};
    for (const path_step& step : path.steps) {
      // A descendant step passes through elements that it does not name.
      const bool goes_deep =
          step.direction == axis::descendant || step.direction == axis::descendant_or_self;
      attributes.push_back(prefix);
      attributes.back().steps.push_back(goes_deep ? path_step{axis::descendant, any_name} : step);
      attributes.back().steps.push_back({axis::attribute, any_name});
      // The prefix keeps the step's own test even after a descendant step, since the wildcard path
      // just added already covers the elements passed on the way.
      prefix.steps.push_back(step);
    }
  }
  return attributes;
}

projection_paths distinct(path_list paths) {
  return kmisc::remove_duplicates(projection_paths(std::make_move_iterator(paths.begin()),
                                                   std::make_move_iterator(paths.end())));
}

}  // namespace korvu::path_struct

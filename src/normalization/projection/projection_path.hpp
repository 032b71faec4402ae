// Projection paths, which say what parts of its documents a query needs.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/syntax/cexpr.hpp"

namespace korvu {

class formatter;

struct path_step {
  axis direction;
  cnode_test test;

  bool operator==(const path_step&) const = default;
};

struct projection_path {
  std::string document;          // the URI, as the query wrote it
  std::vector<path_step> steps;  // from the document node
  // Whether the nodes at the end of the path, with their attributes, are enough. If not, their
  // whole subtrees are needed.
  bool node_only = true;

  bool operator==(const projection_path&) const = default;
};

using projection_paths = std::vector<projection_path>;

namespace path_struct {

projection_paths paths_of_document(std::span<const projection_path> paths, std::string_view uri);
// Whether one of a document's paths asks outright for all of it.
bool need_whole_document(std::span<const projection_path> paths);

// A line for each path; "#" marks those whose subtrees are needed.
void print_path_sequence(formatter& out, std::span<const projection_path> paths);

}  // namespace path_struct
}  // namespace korvu

template <>
struct std::hash<korvu::projection_path> {
  std::size_t operator()(const korvu::projection_path& path) const;
};

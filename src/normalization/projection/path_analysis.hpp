// Finds the parts of its streamed documents that a query can reach.
#pragma once

#include "foundations/syntax/core_module.hpp"
#include "normalization/projection/projection_path.hpp"

namespace korvu::path_analysis {

// Paths for each document that kvu:document-sax opens by a literal URI. The query gives the same
// answers on the nodes that they reach, and their ancestors, as on the whole documents. Throws
// Prototype_Error for updates, for tuples, and for a variable that is not bound.
projection_paths query_path_analysis(const core_module& module);
// The same, except that a loop which only selects from its items does not need those for which it
// selects nothing. This is what lets //b drop anything.
projection_paths query_path_analysis_optim(const core_module& module);

void print_full_analysis(formatter& out, std::span<const projection_path> paths);

}  // namespace korvu::path_analysis

// Single operations for the shapes into which normalisation expands paths, predicates, operators
// and calls, whether or not the optimiser has simplified them since.
//
// A fused operation gives the result of the plain ones that it replaces, or fails with the same
// error. Where it meets a case that it has no short way for, it calls the same built-in.
#pragma once

#include <optional>
#include <vector>

#include "evaluation/fused/shapes.hpp"
#include "evaluation/linker.hpp"

namespace korvu::fused {

// Each gives nothing, and has linked nothing, for an expression of another shape.
std::optional<operand> fuse(linker& state, const cexpr_ptr& expression);

std::optional<operand> fuse_path(linker& state, const cexpr_ptr& expression);
std::optional<operand> fuse_filter(linker& state, const cexpr_ptr& expression);
std::optional<operand> fuse_general_comparison(linker& state, const cexpr_ptr& expression);
std::optional<operand> fuse_untyped_cast(linker& state, const cexpr_ptr& expression);
std::optional<operand> fuse_union_chain(linker& state, const cexpr_ptr& expression);
std::optional<operand> fuse_index_of(linker& state, const cexpr_ptr& expression);

// These two are given a call of a built-in whose arguments are linked already.
std::optional<operand> fuse_operator(linker& state, const call_shape& call,
                                     const std::vector<operand>& arguments);
std::optional<operand> fuse_builtin(linker& state, const call_shape& call,
                                    const std::vector<operand>& arguments);

}  // namespace korvu::fused

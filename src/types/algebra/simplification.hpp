// Rewrites a type into a smaller one that is equivalent, or slightly wider where nested bounds
// are multiplied.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "types/schema/schema.hpp"

namespace korvu::simplification {

// Repeats simplify_one_ty until it reports no change.
model_ptr rec_simplify_ty(const schema& types, const model_ptr& type);

// One pass, and whether another one may find more to do.
std::pair<model_ptr, bool> simplify_one_ty(const schema& types, const model_ptr& type);
// The union of the simplified alternatives that no other alternative covers.
model_ptr simplify_union(const schema& types, const model_ptr& type);
// The alternatives of a union, with those of the groups that it refers to.
std::vector<model_ptr> deunion_types(const schema& types, const model_ptr& type);
// Drops each alternative that is a subtype of another; of two equivalent ones, the earlier.
std::vector<model_ptr> elim_subtype_duplicates(const schema& types,
                                               std::span<const model_ptr> alternatives);

}  // namespace korvu::simplification

// Compilation gives every unit type a group of its own, so that a content model becomes a regular
// expression whose letters are group names. It is also where references are checked.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "types/schema/model_structure.hpp"
#include "types/schema/schema.hpp"

namespace korvu {

using compiled_schema = schema;

// Throws Unknown_Error for a reference to something that is not declared. The work is done once
// for each state of the declarations.
compiled_schema compile_schema(const schema& source);

// `type` with its units moved into fresh groups, which are named after `base` and added to
// `target`.
model_ptr compile_model(const schema& source, compiled_schema& target, const rqname& base,
                        const model_ptr& type);

// The groups that compile_model made for units, by the structure of the unit. A unit that comes
// again gets its group again, so what is known about the group holds for it too.
struct unit_groups {
  struct structure_hasher {
    std::size_t operator()(const model_ptr& type) const { return structure_hash(type); }
  };
  struct structure_equality {
    bool operator()(const model_ptr& a, const model_ptr& b) const { return same_structure(a, b); }
  };
  std::unordered_map<model_ptr, rgroup_symbol, structure_hasher, structure_equality> known;
  std::size_t counter = 0;
};
// The same, with the groups of `target` that `groups` knows.
model_ptr compile_model(const schema& source, compiled_schema& target, const rqname& base,
                        const model_ptr& type, unit_groups& groups);

}  // namespace korvu

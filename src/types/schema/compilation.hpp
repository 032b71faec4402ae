// Compilation gives every unit type a group of its own, so that a content model becomes a regular
// expression whose letters are group names. It is also where references are checked.
#pragma once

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

}  // namespace korvu

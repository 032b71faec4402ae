// From the types that a query writes to the type expressions that the system works with.
#pragma once

#include <optional>

#include "foundations/syntax/datatype.hpp"
#include "types/schema/schema.hpp"

namespace korvu::mapping {

// Resolves the name in the sequence type, which the schema must declare.
datatype resolve_datatype(const nsenv& env, const schema& types, const datatype& type);
std::optional<datatype> resolve_optional_datatype(const nsenv& env, const schema& types,
                                                  const std::optional<datatype>& type);

// Looks nothing up, and never fails.
model_ptr map_resolved_datatype_to_model(const datatype& type);

// Both steps at once. An absent type gives a null model.
model_ptr map_datatype_to_model(const nsenv& env, const schema& types, const datatype& type);
model_ptr map_optdatatype_to_model(const nsenv& env, const schema& types,
                                   const std::optional<datatype>& type);

// Resolves every name in the type expression; the schema must declare what it refers to.
model_ptr map_model(const nsenv& env, const schema& types, const model_ptr& type);

}  // namespace korvu::mapping

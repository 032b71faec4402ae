// Whether every value of one type is a value of another.
#pragma once

#include "types/algebra/subsumption_mapping.hpp"
#include "types/schema/compilation.hpp"

namespace korvu::subsumption {

// True is always right; false may also mean that the test could not tell. Throws
// Non_Deterministic_Regexp when `big` is not deterministic, and error::system when the types are
// too large to compare. Answers are remembered with the schema.
bool isSubtype(const schema& types, const model_ptr& small, const model_ptr& big);

// The same test between two compiled schemas. Each returns how the units of the smaller side were
// paired with those of the larger, or throws the reason why they cannot be.
subsumption_mapping unit_subsumption(const compiled_schema& small_types,
                                     const compiled_schema& big_types, rgroup_symbol small,
                                     rgroup_symbol big);
subsumption_mapping model_subsumption(const compiled_schema& small_types,
                                      const compiled_schema& big_types, const model_ptr& small,
                                      const model_ptr& big);
// Compares the root elements.
subsumption_mapping schema_subsumption(const compiled_schema& small_types,
                                       const compiled_schema& big_types);

}  // namespace korvu::subsumption

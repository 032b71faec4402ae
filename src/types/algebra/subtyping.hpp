// Whether every value of one type is a value of another.
#pragma once

#include <vector>

#include "types/algebra/subsumption_mapping.hpp"
#include "types/schema/compilation.hpp"

namespace korvu::subsumption {

// True is always right; false may also mean that the test could not tell. Throws
// Non_Deterministic_Regexp when `big` is not deterministic, and error::system when the types are
// too large to compare. Answers are remembered with the schema.
bool isSubtype(const schema& types, const model_ptr& small, const model_ptr& big);

// The same test between two compiled schemas. Each returns the pairs of units that it compared, a
// unit of the smaller side in the order in which they were met, or throws the reason why they do
// not fit. A unit may be paired with more than one unit of the larger side.
using unit_pairs = std::vector<subsumption_mapping::binding>;
unit_pairs unit_subsumption(const compiled_schema& small_types, const compiled_schema& big_types,
                            rgroup_symbol small, rgroup_symbol big);
unit_pairs model_subsumption(const compiled_schema& small_types, const compiled_schema& big_types,
                             const model_ptr& small, const model_ptr& big);
// Compares the root elements.
unit_pairs schema_subsumption(const compiled_schema& small_types, const compiled_schema& big_types);

}  // namespace korvu::subsumption

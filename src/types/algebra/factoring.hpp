// Factoring: the unit types that can occur in a sequence, and how many items it can have.
#pragma once

#include <vector>

#include "types/schema/schema.hpp"

namespace korvu {

// The units come in the order of the model, duplicates included; none stands for a part that has
// no unit. A minimum above the maximum marks the type that no sequence matches.
struct factored_units {
  std::vector<model_ptr> units;
  occurrence_bound min;
  occurrence_bound max;
};

struct factored_type {
  model_ptr prime;  // a union of unit types
  occurrence_bound min;
  occurrence_bound max;
};

namespace schemautil {

factored_units factor_aux(const schema& types, const model_ptr& type);
// The same for the nodes of the type together with all their descendants.
factored_units recfactor_aux(const schema& types, const model_ptr& type);

}  // namespace schemautil
}  // namespace korvu

// The static type of a path step: what its axis reaches, then what passes its node test.
//
// Both stages replace the unit types of a type one by one and keep its shape.
#pragma once

#include "types/typing/typing_env.hpp"

namespace korvu::tpath {

model_ptr eval_axis_type(const typing_env& env, axis direction, const model_ptr& context);
model_ptr eval_node_test_type(const typing_env& env, axis direction, const cnode_test& test,
                              const model_ptr& reached);

// Whether the simplified type of a step allows all that its test can pass, from any node at all.
bool allows_every_match(const schema& types, const cnode_test& test, const model_ptr& type);

// The attributes and children of each unit. An element's atomic content counts as text.
model_ptr child_prime_type(const schema& types, const model_ptr& type);
// The content of one unit, as it is declared.
model_ptr content_type(const model_ptr& unit);

// Each gives the simplified type without the units that it names.
model_ptr remove_atomic_types(const schema& types, const model_ptr& type);
model_ptr remove_non_atomic_types(const schema& types, const model_ptr& type);
model_ptr remove_attributes(const schema& types, const model_ptr& type);

}  // namespace korvu::tpath

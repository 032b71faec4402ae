// What a static type has in common with a sequence type: the part that a typeswitch case takes.
#pragma once

#include <span>

#include "types/algebra/typeutil.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu::commontype {

// The values of `input` that may match `wanted`; none only when no value can.
model_ptr small_type(const typing_env& env, const factored_units& input,
                     const factored_datatype& wanted);

// The same for one unit type; null when it cannot match.
model_ptr small_type_unit(const typing_env& env, const model_ptr& unit, const datatype_kind& kind);

// Whether `big` is known to include `small`. Unlike is_subtype_of, this takes any type for `big`:
// one that is not deterministic includes nothing.
bool includes(const schema& types, const model_ptr& big, const model_ptr& small);

// Whether `input` is a subtype of the union of the cases.
bool covers(const schema& types, std::span<const datatype> cases, const model_ptr& input);

// As covers, but mindful that the type of any node also stands for comments and processing
// instructions, which the cases for the other four kinds of node leave over.
bool certainly_covers(const schema& types, std::span<const datatype> cases, const model_ptr& input);

}  // namespace korvu::commontype

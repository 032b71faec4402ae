// The first stage of subtyping: whether one content model fits into another, provided that each
// of its units fits into the unit that it is paired with.
//
// The two models are walked in step to find that pairing. The units of the smaller model are then
// renamed to their partners, which leaves a question about two regular languages.
#pragma once

#include <functional>
#include <vector>

#include "types/algebra/subsumption_mapping.hpp"
#include "types/schema/compilation.hpp"

namespace korvu::subsumption {

// Why two types do not fit; empty when they do. Most callers only want a yes or a no, so the
// error and its message are not made until they are asked for.
using mismatch = std::function<error::query()>;
mismatch mismatch_of(query_error_kind kind, const char* message);

struct content_match {
  mismatch failure = {};
  std::vector<subsumption_mapping::binding> pairs = {};  // by increasing smaller unit
};

// Pairs the two units, and tells whether the smaller one was without a partner until now.
// Sets `failure` if it has another.
bool pair_units(subsumption_mapping& mapping, subsumption_mapping::binding units,
                mismatch& failure);

content_match model_subsumes(const compiled_schema& small_types, const compiled_schema& big_types,
                             const model_ptr& small, const model_ptr& big);

}  // namespace korvu::subsumption

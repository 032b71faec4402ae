// The first stage of subtyping: whether one content model fits into another, provided that each
// of its units fits into the unit that it is paired with.
//
// The two models are taken apart in step, one item at a time: a pair of rests is a state of the
// product of the two languages. The smaller model fits when, in every state that it can reach,
// each unit that can come next has a partner among the units that the larger model allows there,
// and the larger model may end wherever the smaller one may. Because the larger model is
// deterministic, that partner is the only one, so the test is exact. A unit may have a different
// partner in each state, as text has one inside an element and another at the top.
//
// Only the words that make up a value count: a unit of the smaller model whose content has no
// value, or a rest that leads to no end, is passed over.
#pragma once

#include <functional>
#include <unordered_map>
#include <utility>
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
  std::vector<subsumption_mapping::binding> pairs = {};  // each once, by increasing smaller unit
};

// Whether each unit of the smaller side has a value. Groups keep their definitions, so this may be
// kept as long as the schema of the smaller side.
using unit_values = std::unordered_map<rgroup_symbol, bool>;

content_match model_subsumes(const compiled_schema& small_types, const compiled_schema& big_types,
                             const model_ptr& small, const model_ptr& big, unit_values& values);

}  // namespace korvu::subsumption

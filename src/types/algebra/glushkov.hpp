// Compares the languages of two compiled content models, whose letters are group names.
#pragma once

#include "foundations/syntax/model.hpp"
#include "types/automata/regexp.hpp"

namespace korvu::glushkov {

// Numbers the group references from 1, from the right, and spells out counted occurrences.
automata::regexp_ptr normalize_regexp(const model_ptr& type);

// Both throw Automata when `big` is not deterministic.
// Whether `big` accepts every sequence of group names that `small` accepts.
bool includes(const model_ptr& small, const model_ptr& big);
// Whether some sequence is accepted by both.
bool intersects(const model_ptr& small, const model_ptr& big);

}  // namespace korvu::glushkov

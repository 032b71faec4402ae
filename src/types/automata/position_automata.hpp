// The Glushkov automaton of a regular expression, whose states are its positions and a start
// state, and the operations that compare two such automata.
#pragma once

#include <set>
#include <utility>

#include "types/automata/regexp.hpp"

namespace korvu::automata {

using nfa = automaton<position, false>;
using dfa = automaton<position, true>;
using product_nfa = automaton<std::pair<position, position>, false>;

// The start state is the least position minus one.
nfa build_glushkov(const regexp_ptr& expression);
// Throws Automata when two positions with one letter can come next at some point.
dfa build_dtm_glushkov(const regexp_ptr& expression);

// Accepts the words over both alphabets that `accepted` rejects.
dfa negates_in_alphabet_space(const dfa& accepted, std::set<letter> alphabet);

// The product, which accepts the words that both accept.
product_nfa intersects(const nfa& x, const nfa& y);
product_nfa intersects_dtm(const nfa& x, const dfa& y);

// Whether `big` accepts every word of `small`. That is so when the product of `small` with the
// complement of `big` reaches no final state; this searches that product without building it.
bool is_included(const nfa& small, const dfa& big);

}  // namespace korvu::automata

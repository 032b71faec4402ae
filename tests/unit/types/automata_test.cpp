/*
 * Builds small regular expressions with hand-numbered letters and checks the automata made from
 * them. Positions become states, so the numbers chosen through `at` reappear in the dumps. Both
 * the nondeterministic and the deterministic construction are covered, along with complement, star
 * normal form and the errors for invalid input.
 */
#include <gtest/gtest.h>

#include "support/failures.hpp"
#include "types/automata/position_automata.hpp"

namespace korvu::automata {
namespace {

using test::failure_of;

regexp_ptr at(position place, char name) { return regexp::marked(name, place); }

// Letters are printed as characters and states as numbers, so whole automata can be compared as
// one string.
template <typename Automaton>
std::string dump(const Automaton& machine) {
  return print_to_string([&](formatter& out) {
    machine.print_automata(
        out, [](formatter& to, letter name) { to.text(std::string(1, static_cast<char>(name))); },
        [](formatter& to, position state) { to.print("%i", state); });
  });
}

// The start state is one below the smallest position: 4 for positions 5 and 6. State 5 is final as
// well as 6 because the starred `b` may be absent.
TEST(Automata, StatesArePositionsAfterAStartState) {
  EXPECT_EQ(dump(build_glushkov(regexp::concat(at(5, 'a'), regexp::star(at(6, 'b'))))),
            "Alphabet: a b \nStates: 4 5 6 \nStart state: 4\nFinal states: 5 6 \n"
            "Transitions: \n4 - a -> 5\n5 - b -> 6\n6 - b -> 6\n");
  EXPECT_TRUE(build_glushkov(regexp::epsilon()).reachable());
  // Nothing can complete a sequence that ends in the empty language, so no final state is
  // reachable even though the `a` part can be read.
  EXPECT_FALSE(build_glushkov(regexp::concat(regexp::plus(at(1, 'a')), regexp::empty_language()))
                   .reachable());
}

TEST(Automata, TheComplementGetsASinkOnlyWhereItNeedsOne) {
  // The machine for `a` lacks moves for `b` and for anything after the first letter. Those go to
  // the new sink 2, which is final in the complement, as is 0, because every word except `a` must
  // be accepted.
  const dfa complement = negates_in_alphabet_space(build_dtm_glushkov(at(1, 'a')), {'b'});
  EXPECT_EQ(dump(complement),
            "Alphabet: a b \nStates: 0 1 2 \nStart state: 0\nFinal states: 0 2 \nTransitions: \n"
            "0 - a -> 1\n0 - b -> 2\n1 - a -> 2\n1 - b -> 2\n2 - a -> 2\n2 - b -> 2\n");
  // The complement already has a move for each state and letter, so negating it again adds no
  // second sink.
  EXPECT_EQ(negates_in_alphabet_space(complement, {}).states().size(), 3U);
}

TEST(Automata, DeterminismIsAboutPositionsNotAboutPaths) {
  // Two different positions carry `a`, so reading `a` leaves the next state open. In the nested
  // repetition below there are two ways to loop, but both lead back to position 1, so it is
  // accepted.
  EXPECT_EQ(failure_of([] { build_dtm_glushkov(regexp::choice(at(1, 'a'), at(2, 'a'))); }),
            "Automata: Constructing a DFA from a non-deterministic regular expression");
  EXPECT_EQ(failure_of([] { build_dtm_glushkov(regexp::plus(regexp::plus(at(1, 'a')))); }),
            "no error");
}

TEST(Automata, StarNormalFormTakesRepetitionsOutOfARepetition) {
  // `(a* b*)*` becomes `(a | b)*`: the outer star already supplies the repetition. `normal->left`
  // is the body of that star.
  const regexp_ptr normal = star_normalize(
      regexp::star(regexp::concat(regexp::star(at(1, 'a')), regexp::star(at(2, 'b')))));
  ASSERT_EQ(normal->left->kind, regexp_kind::Choice);
  EXPECT_EQ(normal->left->left->kind, regexp_kind::Letter);
  EXPECT_EQ(normal->left->right->kind, regexp_kind::Letter);
}

TEST(Automata, MissingStatesAndPositionsAreReported) {
  const position_analysis pair(regexp::concat(at(1, 'a'), at(3, 'b')));
  // The positions in use are 1 and 3, so 2 tests a gap between them and 4 a number past the end.
  EXPECT_EQ(failure_of([&] { pair.chi(2); }), "Internal_Error: Chi: Invalid position input");
  EXPECT_EQ(failure_of([&] { pair.follow(4); }), "Internal_Error: Follow: Invalid position input");
  EXPECT_EQ(failure_of([] { nfa().reachable(); }),
            "Internal_Error: Finding reachability of an empty NFA.");
  EXPECT_EQ(failure_of([] { intersects(nfa(), nfa()); }),
            "Internal_Error: An input NFA does not have a start state");
}

}  // namespace
}  // namespace korvu::automata

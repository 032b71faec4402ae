/*
 * Turns the first, last and follow sets of an expression into an automaton, and compares two
 * automata by walking them in step. Products and inclusion share one worklist of state pairs: it
 * begins with the two start states, and each pair taken out adds the pairs one letter further on.
 * The complement is built on a copy, so no operation changes the automata it is given.
 */
#include "types/automata/position_automata.hpp"

#include <limits>
#include <unordered_set>
#include <vector>

#include "foundations/hashing.hpp"

namespace korvu::automata {
namespace {

using state_pair = std::pair<position, position>;

constexpr const char* no_start = "An input NFA does not have a start state";

struct state_pair_hash {
  std::size_t operator()(state_pair states) const { return hash_of(states.first, states.second); }
};

// Hands out every pair of states that is added to it, once.
class pair_search {
 public:
  explicit pair_search(state_pair start) { add(start); }

  void add(state_pair states) {
    // Every attempt is charged, even for a pair already seen, since transitions back to known
    // pairs take time too. A new pair costs node_cost more.
    budget_.spend();
    if (!seen_.insert(states).second) return;
    budget_.spend(work_budget::node_cost);
    pending_.push_back(states);
  }
  std::optional<state_pair> next() {
    if (pending_.empty()) return std::nullopt;
    const state_pair states = pending_.back();
    pending_.pop_back();
    return states;
  }

 private:
  work_budget budget_;
  std::unordered_set<state_pair, state_pair_hash> seen_;
  std::vector<state_pair> pending_;
};

template <typename Automaton>
Automaton glushkov_automaton(const regexp_ptr& expression) {
  const position_analysis analysis(star_normalize(expression));
  const auto steps_to = [&analysis](const position_analysis::positions& next) {
    std::vector<transition<position>> steps;
    steps.reserve(next.size());
    for (const position at : next) steps.push_back({analysis.chi(at), at});
    return steps;
  };

  Automaton result;
  const position start = analysis.pos().empty() ? 0 : analysis.pos().front() - 1;
  result.set_start_state(start);
  result.add_transitions(start, steps_to(analysis.first()));
  // The alternatives of a choice are neighbours and have the same successors.
  const position_analysis::positions* previous_next = &analysis.first();
  position previous = start;
  for (const position at : analysis.pos()) {
    const auto& next = analysis.follow(at);
    // This row is copied when the successors are equal. It is already sorted by letter and
    // destination, so add_transitions need not sort it again, as it might a row from steps_to.
    const auto sorted = result.transitions_from(previous);
    result.add_transitions(
        at, next == *previous_next ? std::vector(sorted.begin(), sorted.end()) : steps_to(next));
    previous_next = &next;
    previous = at;
  }
  for (const position at : analysis.last()) result.add_final_state(at);
  if (expression->nullable) result.add_final_state(start);
  return result;
}

template <typename Automaton>
product_nfa product_of(const nfa& x, const Automaton& y) {
  product_nfa product;
  const state_pair start{x.required_start(no_start), y.required_start(no_start)};
  product.set_start_state(start);
  for (const position x_final : x.final_states()) {
    for (const position y_final : y.final_states()) product.add_final_state({x_final, y_final});
  }
  pair_search search(start);
  while (const auto states = search.next()) {
    std::vector<transition<state_pair>> steps;
    const auto y_row = y.transitions_from(states->second);
    for (const auto& x_step : x.transitions_from(states->first)) {
      for (const auto& y_step : Automaton::on_letter(y_row, x_step.on)) {
        steps.push_back({x_step.on, {x_step.to, y_step.to}});
        search.add(steps.back().to);
      }
    }
    product.add_transitions(*states, std::move(steps));
  }
  return product;
}

}  // namespace

nfa build_glushkov(const regexp_ptr& expression) { return glushkov_automaton<nfa>(expression); }

dfa build_dtm_glushkov(const regexp_ptr& expression) { return glushkov_automaton<dfa>(expression); }

dfa negates_in_alphabet_space(const dfa& accepted, std::set<letter> alphabet) {
  dfa complement = accepted.negates();
  alphabet.merge(complement.alphabet());
  const std::set<position> states = complement.states();
  // One above the greatest state, so not yet in use: states 0 to 2 give the sink 3. The set is not
  // empty, because negates throws when there is no start state.
  const position sink = *states.rbegin() + 1;

  // Sends the letters that the state cannot read to the sink, and tells whether there were any.
  const auto complete = [&](position state) {
    std::vector<transition<position>> missing;
    const auto row = complement.transitions_from(state);
    for (const letter each : alphabet) {
      if (dfa::on_letter(row, each).empty()) missing.push_back({each, sink});
    }
    const bool was_incomplete = !missing.empty();
    complement.add_transitions(state, std::move(missing));
    return was_incomplete;
  };
  bool needs_sink = false;
  // The |= calls complete for every state; a short-circuiting || would leave the rows after the
  // first incomplete one unfilled.
  for (const position state : states) needs_sink |= complete(state);
  if (needs_sink) {
    // The sink has no row yet, so it gets a loop on every letter. It is final because a word that
    // ends there has no path in `accepted`.
    complete(sink);
    complement.add_final_state(sink);
  }
  return complement;
}

product_nfa intersects(const nfa& x, const nfa& y) { return product_of(x, y); }

product_nfa intersects_dtm(const nfa& x, const dfa& y) {
  // Asked here so that the message names the DFA; product_of would report the missing start as
  // that of an NFA.
  y.required_start("DFA does not have a start state");
  return product_of(x, y);
}

bool is_included(const nfa& small, const dfa& big) {
  // Stands for the sink of `big`, so no state of `big` may have this number. Having no row, it
  // leads only to itself, and it is not final, so a final state of `small` paired with it
  // disproves inclusion. For ab against a, with positions from 1, the pairs are (0, 0), (1, 1) and
  // (2, stuck); 2 is final, so the answer is false.
  constexpr position stuck = std::numeric_limits<position>::max();
  pair_search search({small.required_start(no_start), big.required_start(no_start)});
  while (const auto states = search.next()) {
    if (small.is_final(states->first) && !big.is_final(states->second)) return false;
    const auto big_row = big.transitions_from(states->second);
    for (const auto& step : small.transitions_from(states->first)) {
      const auto answer = dfa::on_letter(big_row, step.on);
      search.add({step.to, answer.empty() ? stuck : answer.front().to});
    }
  }
  return true;
}

}  // namespace korvu::automata

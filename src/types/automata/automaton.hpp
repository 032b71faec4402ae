// Finite automata over numbered letters, deterministic or not.
//
// The transitions of a state are one array, sorted by letter and then by destination. The sets of
// states and of letters are mostly implied by the transitions, and are gathered only on request.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "foundations/error.hpp"
#include "foundations/formatter.hpp"

namespace korvu::automata {

using letter = std::uint32_t;

template <typename State>
struct transition {
  letter on;
  State to;

  auto operator<=>(const transition&) const = default;
};

template <typename State, bool Deterministic>
class automaton {
 public:
  using transitions = std::span<const transition<State>>;

  void add_letter(letter added) { added_letters_.insert(added); }
  void add_state(State added) { added_states_.insert(added); }
  void set_start_state(State start) {
    if (start_) add_state(*start_);
    start_ = start;
  }
  void add_final_state(State added) { finals_.insert(added); }
  void set_final_states(std::set<State> finals) {
    added_states_.merge(finals_);
    finals_ = std::move(finals);
  }

  // A deterministic automaton refuses a second transition on a letter, even to the same state.
  void add_transitions(State source, std::vector<transition<State>> added) {
    auto& row = rows_[source];
    added.insert(added.end(), row.begin(), row.end());
    if (!std::is_sorted(added.begin(), added.end())) std::sort(added.begin(), added.end());
    if constexpr (Deterministic) {
      const auto same_letter = [](const auto& a, const auto& b) { return a.on == b.on; };
      if (std::adjacent_find(added.begin(), added.end(), same_letter) != added.end()) {
        throw error::query(error::Automata,
                           "Constructing a DFA from a non-deterministic regular expression");
      }
    }
    added.erase(std::unique(added.begin(), added.end()), added.end());
    row = std::move(added);
  }

  const std::optional<State>& start_state() const { return start_; }
  const std::set<State>& final_states() const { return finals_; }
  bool is_final(State state) const { return finals_.contains(state); }

  transitions transitions_from(State source) const {
    const auto found = rows_.find(source);
    return found == rows_.end() ? transitions() : transitions(found->second);
  }
  // The part of a state's transitions that reads `read`.
  static transitions on_letter(transitions row, letter read) {
    const auto first = std::partition_point(row.begin(), row.end(),
                                            [read](const auto& step) { return step.on < read; });
    return {first,
            std::find_if(first, row.end(), [read](const auto& step) { return step.on != read; })};
  }

  std::set<letter> alphabet() const {
    std::set<letter> all = added_letters_;
    for (const auto& [source, row] : rows_) {
      for (const auto& step : row) all.insert(step.on);
    }
    return all;
  }

  std::set<State> states() const {
    std::set<State> all = added_states_;
    all.insert(finals_.begin(), finals_.end());
    if (start_) all.insert(*start_);
    for (const auto& [source, row] : rows_) {
      all.insert(source);
      for (const auto& step : row) all.insert(step.to);
    }
    return all;
  }

  // Whether some final state can be reached from the start.
  bool reachable() const {
    std::vector<State> pending{required_start("Finding reachability of an empty NFA.")};
    std::set<State> seen{pending.front()};
    while (!pending.empty()) {
      const State state = pending.back();
      pending.pop_back();
      if (is_final(state)) return true;
      for (const auto& step : transitions_from(state)) {
        if (seen.insert(step.to).second) pending.push_back(step.to);
      }
    }
    return false;
  }

  // Exchanges the final states and the others. That is the complement only if every state has a
  // transition on every letter.
  automaton negates() const requires Deterministic {
    required_start("DFA does not have a start state");
    std::set<State> others = states();
    for (const State& final_state : finals_) others.erase(final_state);
    automaton negation = *this;
    negation.set_final_states(std::move(others));
    return negation;
  }

  // The start state; Internal_Error with the message if there is none.
  State required_start(const char* message) const {
    if (!start_) throw error::query(error::Internal_Error, message);
    return *start_;
  }

  void print_automata(formatter& out, function_ref<void(formatter&, letter)> print_letter,
                      function_ref<void(formatter&, State)> print_state) const {
    const auto print_line = [&out](std::string_view title, const auto& members, auto print_one) {
      out.text(title);
      for (const auto& member : members) out.print("%a ", with(print_one, member));
      out.text("\n");
    };
    print_line("Alphabet: ", alphabet(), print_letter);
    print_line("States: ", states(), print_state);
    out.text("Start state: ");
    out.print("%a\n", with(print_state, required_start("Printing an empty automata")));
    print_line("Final states: ", finals_, print_state);
    out.text("Transitions: \n");
    for (const auto& [source, row] : rows_) {
      for (const auto& step : row) {
        out.print("%a - %a -> %a\n", with(print_state, source), with(print_letter, step.on),
                  with(print_state, step.to));
      }
    }
  }

 private:
  std::optional<State> start_;
  std::set<State> finals_;
  std::map<State, std::vector<transition<State>>> rows_;
  std::set<State> added_states_;
  std::set<letter> added_letters_;
};

}  // namespace korvu::automata

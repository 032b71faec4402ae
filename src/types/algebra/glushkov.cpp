/*
 * Turns each of two compiled content models into a regular expression over numbered group
 * references, builds an automaton from each and compares the two. A position_marker serves one
 * model and holds the counter and the work budget that the whole conversion shares. The smaller
 * model goes to the general builder and the larger to the deterministic one, so the two arguments
 * cannot be exchanged, not even for intersects.
 */
#include "types/algebra/glushkov.hpp"

#include <utility>

#include "foundations/conf.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/syntax/print_types.hpp"
#include "types/automata/position_automata.hpp"

namespace korvu::glushkov {
namespace {

using automata::regexp;
using automata::regexp_ptr;

[[noreturn]] void refuse_uncompiled() {
  throw error::query(error::Internal_Error, "Normalizing non renamed schema");
}

class position_marker {
 public:
  regexp_ptr convert(const model_ptr& type) {
    // Each copy of a counted body is converted anew and so charged anew, which makes a large bound
    // count against the budget.
    budget_.spend(work_budget::node_cost);
    return match(
        type->desc, [](const EmptyModel&) { return regexp::epsilon(); },
        [](const NoneModel&) { return regexp::empty_language(); },
        [this](const TypeRefModel& reference) {
          // The letter is the id of a resolved name, so an unresolved one is refused before
          // resolved() is asked for it.
          if (!reference.name.is_resolved()) refuse_uncompiled();
          return regexp::marked(reference.name.resolved().id, next_++);
        },
        [this](const Occurrence& bound) { return convert_bound(bound); },
        [this](const SequenceModel& pair) { return combine(regexp::concat, pair); },
        [this](const ChoiceModel& pair) { return combine(regexp::choice, pair); },
        [](const InterleaveModel&) -> regexp_ptr {
          throw error::query(error::Prototype_Error, "Subsumption: Ampersand not supported yet");
        },
        [](const auto&) -> regexp_ptr { refuse_uncompiled(); });
  }

 private:
  template <typename Pair>
  regexp_ptr combine(regexp_ptr (*make)(regexp_ptr, regexp_ptr), const Pair& pair) {
    // A statement of its own, because C++ leaves the order of evaluating arguments open and the
    // numbering must run from the right.
    regexp_ptr right = convert(pair.right);
    return make(convert(pair.left), std::move(right));
  }

  // Every copy of the body gets positions of its own, the last copy first.
  regexp_ptr convert_bound(const Occurrence& bound) {
    if (bound.min.is_unbounded()) {
      throw error::query(error::Internal_Error,
                         "Error during normaliznig bound type: Invalid bounds");
    }
    if (bound.min < 0 || bound.max < bound.min) return regexp::empty_language();
    std::int64_t required = bound.min.count();
    // a{2,4} becomes a4, a3, (a2, a1?)?: at_most takes positions 1 and 2 for the optional copies,
    // then the loop below puts the required ones in front.
    regexp_ptr tail;
    if (!bound.max.is_unbounded()) {
      tail = at_most(bound.max.count() - required, bound.body);
    } else if (required == 0) {
      tail = regexp::star(convert(bound.body));
    } else {
      // The plus stands for one required copy, so a{3,} becomes a3, a2, a1+.
      tail = regexp::plus(convert(bound.body));
      --required;
    }
    for (; required > 0; --required) tail = regexp::concat(convert(bound.body), std::move(tail));
    return tail;
  }

  // Nested as (a, (a, a?)?)?, which is deterministic where a?, a?, a? is not.
  regexp_ptr at_most(std::int64_t count, const model_ptr& body) {
    regexp_ptr tail = regexp::epsilon();
    for (std::int64_t copies = 0; copies < count; ++copies) {
      regexp_ptr some = copies == 0 ? convert(body) : regexp::concat(convert(body), tail);
      tail = regexp::choice(regexp::epsilon(), std::move(some));
    }
    return tail;
  }

  automata::position next_ = 1;
  work_budget budget_;
};

// The failures of the smaller model come before those of the larger.
std::pair<automata::nfa, automata::dfa> automata_of(const model_ptr& small, const model_ptr& big) {
  if (conf::settings().debug_on) {
    formatter::standard_output()->print("@?%a@?%a@?", with(print::print_model, small),
                                        with(print::print_model, big));
  }
  // Braces evaluate from left to right, which the order of failures rests on. Each call has its
  // own marker, so both numberings start at 1.
  return {automata::build_glushkov(normalize_regexp(small)),
          automata::build_dtm_glushkov(normalize_regexp(big))};
}

}  // namespace

regexp_ptr normalize_regexp(const model_ptr& type) { return position_marker().convert(type); }

bool includes(const model_ptr& small, const model_ptr& big) {
  const auto [x, y] = automata_of(small, big);
  return automata::is_included(x, y);
}

bool intersects(const model_ptr& small, const model_ptr& big) {
  const auto [x, y] = automata_of(small, big);
  return automata::intersects_dtm(x, y).reachable();
}

}  // namespace korvu::glushkov

// Regular expressions in which every letter is marked with a position of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundations/ref.hpp"
#include "types/automata/automaton.hpp"
#include "types/automata/work_budget.hpp"

namespace korvu::automata {

using position = std::int32_t;

enum class regexp_kind { Epsilon, EmptyLanguage, Letter, Concat, Choice, Plus, Star };

struct regexp;
using regexp_ptr = ref<const regexp>;

struct regexp : ref_counted {
  regexp_kind kind = regexp_kind::Epsilon;
  bool nullable = true;  // whether the empty word is in the language
  letter read = 0;       // of a Letter
  position at = 0;       // likewise
  regexp_ptr left;       // also the body of a Plus or a Star
  regexp_ptr right;

  static regexp_ptr epsilon();
  static regexp_ptr empty_language();
  static regexp_ptr marked(letter read, position at);
  static regexp_ptr concat(regexp_ptr left, regexp_ptr right);
  static regexp_ptr choice(regexp_ptr left, regexp_ptr right);
  static regexp_ptr plus(regexp_ptr body);
  static regexp_ptr star(regexp_ptr body);
};

// The star normal form: the same positions and language, but no repetition of something that
// repeats or is optional itself, which would find the same pairs of neighbours again.
regexp_ptr star_normalize(const regexp_ptr& expression);

// Which positions can begin a word, end it, and follow each other, all found in one pass.
// Every list is increasing. The positions should be dense, since they index an array.
class position_analysis {
 public:
  using positions = std::vector<position>;

  explicit position_analysis(const regexp_ptr& expression);

  const positions& pos() const { return all_; }
  const positions& first() const { return whole_.first; }
  const positions& last() const { return whole_.last; }
  // These throw Internal_Error for a position that the expression does not have.
  const positions& follow(position at) const;
  letter chi(position at) const;

 private:
  struct ends {
    positions first;
    positions last;
  };
  struct place {
    std::optional<letter> read;
    positions follow;
  };

  void collect_positions(const regexp& expression);
  ends analyse(const regexp& expression);
  void link(const positions& sources, const positions& destinations);
  const place* find(position at) const;

  regexp_kind root_kind_;
  work_budget budget_;
  positions all_;
  std::vector<place> places_;  // from the least position on
  ends whole_;
};

}  // namespace korvu::automata

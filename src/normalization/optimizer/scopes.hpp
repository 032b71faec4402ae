// The variables in scope at the point that a pass has reached, and how they have been used so far.
//
// A pass walks in the order of evaluation. Comparing two checkpoints therefore tells, in constant
// time, what lies between a let and the use of its variable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundations/open_table.hpp"
#include "normalization/optimizer/facts.hpp"

namespace korvu::optim {

// How the variable of a binder was used in its scope.
struct usage {
  std::ptrdiff_t count = 0;
  bool is_pinned = false;   // a called function may read it
  bool is_inlined = false;  // its one use was replaced by its value

  bool is_unused() const { return count <= 0 && !is_pinned; }
  bool is_used_once() const { return count == 1 && !is_pinned; }
};

struct known_expr {
  cexpr_ptr node;
  facts known;
};

class scopes {
 public:
  // The variables that no binder and no global accounts for have the facts `unbound`.
  scopes(const prolog_facts& prolog, const facts& unbound) : prolog_(prolog), unbound_(unbound) {}

  // `offer` is a value that may take the place of the variable's only use.
  void open(const uqname& name, const facts& known, std::optional<known_expr> offer = {});
  usage close();

  // Around a child that may run many times, or not at all.
  void enter(bool repeats, bool is_conditional) { adjust(repeats, is_conditional, 1); }
  void leave(bool repeats, bool is_conditional) { adjust(repeats, is_conditional, -1); }
  // For what a node does itself, after its children have run.
  void record(const facts& own);

  // Counts a use.
  facts read(const uqname& name);
  // Takes back the uses that an expression made, when it is dropped.
  void forget(const cexpr_ptr& dropped);
  // The value on offer for the name, if evaluating it here comes to the same as at its let.
  std::optional<known_expr> take_offer(const uqname& name);

 private:
  struct checkpoint {
    // Counts of what encloses the point.
    int loops = 0;
    int branches = 0;
    int hiding_binders = 0;   // of a name that already had a meaning
    int visible_binders = 0;  // of a name that functions read
    // Counts of what has run before it.
    std::size_t effects = 0;
    std::size_t calls = 0;
  };

  struct name_state {
    uqname name;
    std::optional<std::size_t> innermost;  // in bindings_
    bool is_read_unbound = false;
  };
  // Finds a name's state, in names_, in a table of plain slots: a long query has thousands of
  // names, most of them made up by normalisation, and each use of one looks it up.
  struct name_slot {
    std::uint32_t tag = 0;
    std::uint32_t index = 0;  // in names_, plus one; 0 in a free slot
  };
  struct name_layout {
    static bool is_free(const name_slot& slot) { return slot.index == 0; }
    static std::uint32_t tag_of(const name_slot& slot) { return slot.tag; }
    static constexpr std::size_t load = 2;
  };

  struct binding {
    std::size_t state;  // in names_
    std::optional<std::size_t> hidden;
    bool hides;
    bool is_visible;
    facts known;
    std::optional<known_expr> offer;
    checkpoint opened = {};
    usage used = {};
  };

  void adjust(bool repeats, bool is_conditional, int step);
  name_state& state_of(const uqname& name);
  std::optional<std::size_t> find(const uqname& name) const;
  bool keeps_effects(const known_expr& value, const checkpoint& origin) const;
  bool would_capture(const known_expr& value, std::size_t origin) const;

  const prolog_facts& prolog_;
  facts unbound_;
  std::vector<name_state> names_;
  open_table<name_slot, name_layout> places_;
  std::vector<binding> bindings_;
  checkpoint now_;
};

}  // namespace korvu::optim

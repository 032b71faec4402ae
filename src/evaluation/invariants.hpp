// Work inside a loop that depends on none of the loop's variables, done once, on its first use.
//
// While it links, the linker keeps a stack of levels: one wherever variables have come into scope
// since the level above. A level stands for one run of the operation linked there, during which
// every variable bound outside it keeps its value. An expression that reads only such variables,
// and that some loop inside the level evaluates repeatedly, gets a cell of the level. The cell is
// filled the first time that the expression runs and is dropped when the level's run ends. So the
// first evaluation happens where the plain one would: a loop that never runs evaluates nothing, and
// an error or the load of a document comes in its turn. Expressions that print or construct nodes
// are never cached, since each evaluation must do that again.
//
// The cells of a run sit in a block on the stack of the level's operation, which the level's record
// points to while the run lasts. Runs of one level nest, in a recursion, and each ends before the
// one that started it, so the record keeps the innermost: the one whose loop is evaluating.
//
// Invariants: a level gets its cells while it is linked, before any run. A cell is read only while
// a run of its level lasts, and each run drops its cells as it ends, so no cell outlives its run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "evaluation/operations/operation.hpp"
#include "foundations/ref.hpp"
#include "foundations/syntax/cexpr.hpp"

namespace korvu {

class survey;

// What a cell holds: a value, or something derived from one, such as an index.
class cell_contents {
 public:
  virtual ~cell_contents() = default;
};

// The cells of one level, and the block of its run.
class level_cells;

struct cell_ref {
  ref<level_cells> level;
  std::uint32_t index = 0;

  // Empty until something fills it. Valid during the run of the level that owns it.
  std::unique_ptr<cell_contents>& in() const;
};

// The slots that an expression reads and that are bound outside it.
using free_slots = std::vector<slot>;

class invariants {
 public:
  // Around the linking of one expression.
  struct entry {
    bool opens_level;
    std::size_t first_read;
    slot slots_in_use;
  };

  // Where `caches` is false, nothing gets a cell.
  invariants(survey& facts, bool caches) : facts_(facts), caches_(caches) {}

  // Forgets the levels of the function body linked before.
  void start_body() {
    levels_.clear();
    reads_.clear();
  }
  // Opens a level if `slots_in_use` has grown since the innermost one.
  entry enter(const cexpr& expression, slot slots_in_use);
  // Caches the linked expression if that pays, and gives the operation that takes its place.
  operand leave(const cexpr_ptr& expression, const entry& entered, operand linked);

  void note_read(slot variable) { reads_.push_back(variable); }
  std::size_t reads_so_far() const { return reads_.size(); }
  // The slots read since `first_read` that were in use before `slots_in_use` was.
  free_slots reads_since(std::size_t first_read, slot slots_in_use) const;

  // A cell of the outermost level inside which nothing that `expression` reads changes, if a loop
  // inside that level evaluates the expression.
  std::optional<cell_ref> cell_for(const cexpr& expression, const free_slots& reads);

 private:
  struct level {
    slot bound_outside;  // the slots below this one
    std::size_t repeats;
    ref<level_cells> cells = nullptr;  // made with the first cell
  };

  survey& facts_;
  bool caches_;
  std::vector<level> levels_;  // the innermost last
  std::vector<slot> reads_;
};

// The value of `linked`, which reads only variables that keep their values while the cell lives,
// computed on its first use.
operand cached_value(operand linked, const cell_ref& cell);

}  // namespace korvu

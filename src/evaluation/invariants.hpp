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
#include <set>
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

  void note_read(slot variable) { reads_.push_back({variable, nullptr}); }
  // A mark of what has been read so far, valid until an expression that began before it is left.
  std::size_t reads_so_far() const { return reads_.size(); }
  // One past the innermost slot read since `first_read` that was in use before `slots_in_use`
  // was, or 0 if there is none.
  slot innermost_read_since(std::size_t first_read, slot slots_in_use) const;

  // A cell of the outermost level inside which nothing that `expression` reads changes, if a loop
  // inside that level evaluates the expression; `innermost_read` is one past the innermost slot
  // that it reads.
  std::optional<cell_ref> cell_for(const cexpr& expression, slot innermost_read);

 private:
  struct level {
    slot bound_outside;  // the slots below this one
    std::size_t repeats;
    ref<level_cells> cells = nullptr;  // made with the first cell
  };

  // Slots that the expressions linked since some point have read: one, or a set. An expression
  // that is left makes the reads since its start one chunk, keeping only the slots bound outside
  // it; the largest set takes the others in, so that a slot moves only into a larger set, and a
  // chain of n nested expressions costs n log n rather than what n lists of its reads would.
  struct read_chunk {
    slot single;
    std::unique_ptr<std::set<slot>> many;  // when not null, holds `single` and the rest

    std::size_t size() const { return many ? many->size() : 1; }
    // One past the innermost slot below `limit`, or 0.
    slot innermost_below(slot limit) const;
  };

  // Makes the reads since `first_read` one chunk of those below `limit`, and gives one past the
  // innermost of them, or 0.
  slot merge_reads(std::size_t first_read, slot limit);

  survey& facts_;
  bool caches_;
  std::vector<level> levels_;  // the innermost last, each binding more slots than the one before
  std::vector<read_chunk> reads_;
};

// The value of `linked`, which reads only variables that keep their values while the cell lives,
// computed on its first use.
operand cached_value(operand linked, const cell_ref& cell);

}  // namespace korvu

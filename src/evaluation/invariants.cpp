/*
 * Linking and running meet in `level_cells`: linking counts cells into it, and running hangs
 * blocks of filled cells on it. While the linker works, `enter` and `leave` stand around each
 * expression, and the reads noted between them tell `cell_for` how far out the value stays the
 * same. At run time a `level_run` puts a block on the stack, and the `cached` operations below it
 * find that block through `cell_ref::in`. Calls of `enter` and `leave` must pair up and nest,
 * since levels and reads are both kept as stacks.
 */
#include "evaluation/invariants.hpp"

#include <algorithm>
#include <utility>

#include "evaluation/builtins/effective_boolean.hpp"
#include "evaluation/survey.hpp"
#include "foundations/assertion.hpp"

namespace korvu {

class level_cells final : public ref_counted {
 public:
  // The cells of one run of the level, made when the first of them is filled.
  class block {
   public:
    // The block of the enclosing run is kept in `outer_`, so a recursion two deep forms the chain
    // inner, outer, null.
    explicit block(level_cells& level) : level_(level), outer_(std::exchange(level.run_, this)) {}
    block(const block&) = delete;
    // This also happens when the evaluation throws, so the record never points to a block that has
    // left the stack.
    ~block() {
      KORVU_ASSERT(level_.run_ == this);  // runs nest
      level_.run_ = outer_;
    }

    std::unique_ptr<cell_contents>& cell(std::uint32_t index) {
      KORVU_ASSERT(index < level_.size_);
      // `make_unique` sets every cell of the array to null, which is how a user of a cell sees
      // that it is still to be filled. A run that touches no cell allocates nothing.
      if (!cells_) cells_ = std::make_unique<std::unique_ptr<cell_contents>[]>(level_.size_);
      return cells_[index];
    }

   private:
    level_cells& level_;
    block* outer_;
    std::unique_ptr<std::unique_ptr<cell_contents>[]> cells_;
  };

  // A cell that the linker gives out, before any run.
  std::uint32_t add() {
    // A block sizes its array once, so an index given out during a run could lie past its end.
    KORVU_ASSERT(!run_);
    return size_++;
  }
  // Null unless the level is running.
  block* run() const { return run_; }

 private:
  std::uint32_t size_ = 0;
  block* run_ = nullptr;  // the innermost
};

namespace {

// The level's operation, which gives each of its runs a block of cells.
class level_run final : public operation {
 public:
  level_run(operand inner, ref<level_cells> level)
      : inner_(std::move(inner)), level_(std::move(level)) {}

 private:
  // Runs `body` with a block of cells of its own, dropped when it returns.
  template <typename Body>
  decltype(auto) run(Body body) const {
    // The block goes as this function returns. A body that returns a reference must therefore make
    // it refer to something outside the cells.
    level_cells::block cells(*level_);
    return body();
  }
  // Called inside the body, while the cells still exist. A value that already lies in `scratch` is
  // left there.
  static const sequence& kept(const sequence& value, sequence& scratch) {
    if (&value != &scratch) scratch = value;
    return scratch;
  }

 public:
  void append_to(frame variables, sequence& out) const override {
    run([&] { inner_.append_to(variables, out); });
  }
  void build_into(frame variables, content_builder& into) const override {
    run([&] { inner_.append_to(variables, into); });
  }
  // A view may lie in a cell, which does not outlive the run.
  const sequence& view(frame variables, sequence& scratch) const override {
    return run([&]() -> const sequence& { return kept(inner_.view(variables, scratch), scratch); });
  }
  const sequence& atomized(frame variables, sequence& scratch) const override {
    return run(
        [&]() -> const sequence& { return kept(inner_.atomized(variables, scratch), scratch); });
  }
  std::size_t count(frame variables, std::size_t enough) const override {
    return run([&] { return inner_.count(variables, enough); });
  }
  bool holds(frame variables) const override {
    return run([&] { return inner_.holds(variables); });
  }
  bool effective_boolean(frame variables) const override {
    return run([&] { return inner_.effective_boolean(variables); });
  }

 private:
  operand inner_;
  ref<level_cells> level_;
};

// What `cached` puts into its cell.
struct held_value final : cell_contents {
  sequence value;
};

class cached final : public operation {
 public:
  cached(operand inner, cell_ref cell) : inner_(std::move(inner)), cell_(std::move(cell)) {}

  void append_to(frame variables, sequence& out) const override { out.append(value(variables)); }
  // The reference points into the cell, so it holds until the level's run ends, and the scratch
  // sequence stays unused.
  const sequence& view(frame variables, sequence&) const override { return value(variables); }
  // The bound is ignored, as the cell takes the whole value and its size is then at hand.
  std::size_t count(frame variables, std::size_t) const override { return value(variables).size(); }
  bool effective_boolean(frame variables) const override {
    return bltin::effective_boolean_value(value(variables));
  }

 private:
  const sequence& value(frame variables) const {
    // The reference stays good while `inner_` runs: the block's array never grows, and a nested
    // run of the level has a block of its own.
    std::unique_ptr<cell_contents>& cell = cell_.in();
    if (!cell) {
      // The cell is set only after the evaluation succeeds. If that throws, the cell stays null
      // and the next use evaluates again.
      auto computed = std::make_unique<held_value>();
      inner_.append_to(variables, computed->value);
      cell = std::move(computed);
    }
    // The cast is unchecked, so nothing may put contents of another type into this cell.
    return static_cast<const held_value&>(*cell).value;
  }

  operand inner_;
  cell_ref cell_;
};

// Whether evaluating the expression again could cost more than looking it up.
bool is_worth_a_cell(const cexpr& expression) {
  return !expression.is<CVar>() && !expression.is<CLiteral>() && !expression.is<CEmpty>() &&
         !expression.is<CTuple>() && !expression.is<CTupleField>();
}

}  // namespace

std::unique_ptr<cell_contents>& cell_ref::in() const {
  // The block is looked up on each use, because one linked operation serves many runs, each with
  // its own block.
  level_cells::block* run = level->run();
  KORVU_ASSERT(run != nullptr);  // a cell lives only while its level runs
  return run->cell(index);
}

// With one slot in use, the first expression of a body opens a level with bound 1. A loop body at
// three slots opens another with bound 3, and expressions inside it that bind nothing more open
// none.
invariants::entry invariants::enter(const cexpr& expression, slot slots_in_use) {
  const entry entered{levels_.empty() || slots_in_use > levels_.back().bound_outside, reads_.size(),
                      slots_in_use};
  if (entered.opens_level) levels_.push_back({slots_in_use, facts_.repeats_around(expression)});
  return entered;
}

operand invariants::leave(const cexpr_ptr& expression, const entry& entered, operand linked) {
  if (entered.opens_level) {
    // The level is closed before the expression seeks a cell of its own. That cell is read outside
    // the `level_run` made here, so it has to come from a level further out.
    level done = std::move(levels_.back());
    levels_.pop_back();
    if (done.cells) linked = make_operand<level_run>(std::move(linked), std::move(done.cells));
  }
  // Needed even if the expression gets no cell, since the expressions around it depend on the same
  // reads.
  const slot innermost_read = merge_reads(entered.first_read, entered.slots_in_use);
  if (!is_worth_a_cell(*expression) ||
      facts_.depends(expression, dependence::prints | dependence::constructs)) {
    return linked;
  }
  const std::optional<cell_ref> cell = cell_for(*expression, innermost_read);
  return cell ? cached_value(std::move(linked), *cell) : linked;
}

// For the slots 1, 4 and 6 and a limit of 5, the search stops at 6, steps back to 4 and gives 5.
// Counting one past the slot leaves 0 free to mean none.
slot invariants::read_chunk::innermost_below(slot limit) const {
  if (!many) return single < limit ? single + 1 : 0;
  const auto above = many->lower_bound(limit);
  return above == many->begin() ? 0 : *std::prev(above) + 1;
}

slot invariants::innermost_read_since(std::size_t first_read, slot slots_in_use) const {
  slot innermost = 0;
  for (std::size_t i = first_read; i < reads_.size(); ++i) {
    innermost = std::max(innermost, reads_[i].innermost_below(slots_in_use));
  }
  return innermost;
}

// Reads of 2, {1, 5} and 5 with a limit of 4 become {1, 2, 5}, are cut to {1, 2}, and give 3.
slot invariants::merge_reads(std::size_t first_read, slot limit) {
  if (first_read == reads_.size()) return 0;
  const auto begin = reads_.begin() + static_cast<std::ptrdiff_t>(first_read);
  const auto largest = std::max_element(
      begin, reads_.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  read_chunk merged = std::move(*largest);
  for (auto each = begin; each != reads_.end(); ++each) {
    // The largest chunk has been moved from and must not be read. Repeated reads of one variable
    // need no set.
    if (each == largest || (!merged.many && !each->many && each->single == merged.single)) continue;
    if (!merged.many) merged.many = std::make_unique<std::set<slot>>(std::set{merged.single});
    if (each->many) {
      merged.many->insert(each->many->begin(), each->many->end());
    } else {
      merged.many->insert(each->single);
    }
  }
  reads_.erase(begin, reads_.end());
  if (merged.many) {
    // Slots from `limit` up were bound inside the expression. Their numbers are given out again to
    // other variables, so keeping them would mix the two up.
    merged.many->erase(merged.many->lower_bound(limit), merged.many->end());
    if (merged.many->empty()) return 0;
    merged.single = *merged.many->begin();
    if (merged.many->size() == 1) merged.many = nullptr;
  }
  const slot innermost = merged.innermost_below(limit);
  // A single slot at or above the limit was not cut above; it is dropped here.
  if (innermost != 0) reads_.push_back(std::move(merged));
  return innermost;
}

// Bounds rise from level to level, which the binary search needs. With bounds 1, 3 and 4, an
// `innermost_read` of 2 finds the level with bound 3, and 0 finds the outermost.
std::optional<cell_ref> invariants::cell_for(const cexpr& expression, slot innermost_read) {
  const auto outermost =
      std::partition_point(levels_.begin(), levels_.end(),
                           [&](const level& each) { return each.bound_outside < innermost_read; });
  // Without a loop between the level and the expression, each run evaluates it once anyway. An
  // inner level runs no less often, so it would serve no better.
  if (!caches_ || outermost == levels_.end() ||
      facts_.repeats_around(expression) <= outermost->repeats) {
    return std::nullopt;
  }
  // Made on demand, so that `leave` adds a `level_run` only to levels that have cells.
  if (!outermost->cells) outermost->cells = make_ref<level_cells>();
  return cell_ref{outermost->cells, outermost->cells->add()};
}

operand cached_value(operand linked, const cell_ref& cell) {
  return make_operand<cached>(std::move(linked), cell);
}

}  // namespace korvu

// A filter by equality between a value of each item and a value that does not depend on the item,
// over a sequence that does not depend on the loop around the filter: a join.
//
// The first run builds a hash index of the sequence by its items' keys, in a cell of the outermost
// level that the sequence and the keys do not depend on (invariants.hpp). Each run then probes the
// index with its own values, and gives the items that have a matching key, once each and in the
// order of the sequence, as the plain filter does; a negated join gives the others. Where no loop
// repeats the filter, or the sequence changes with each run, a probe of several values still pays
// for an index of its own run, since the plain filter would compare each of them with each item.
//
// The comparison keeps its exact meaning. An untyped value beside a string or another untyped value
// compares as a string, beside a number as a double; NaN equals nothing. Numbers are kept by the
// kind that a comparison meets them as: integers and decimals exactly, whatever their type, floats
// and doubles by their value. A probe looks up each kind as the comparison promotes one of the two,
// so 1, 1.0 and 1e0 meet, and 0.1 and 0.10000000000000000001 differ, though both equal 0.1e0. The
// promoted keys of the exact ones are made when a probe first needs them. A typed variant promotes
// both of its operands, so its keys and probes are promoted as they arrive. Booleans, URIs and
// QNames are kept by value, and an untyped value beside one of them is cast to its type. Where some
// pair of values would be an error, or is of a type that has no hash here (a date), or where
// computing a key or a probe fails, the join declines, and the plain filter runs instead, so
// that it decides on the error too. The keys and the probe never print nor construct nodes, so
// computing them in another order than the plain filter does changes nothing else. A join that
// declines after evaluating its input hands it to the plain operation, which would evaluate it
// first: evaluating it again would cost as much again, and would find an argument that the first
// read took empty.
#pragma once

#include <memory>
#include <optional>

#include "evaluation/fused/filter_shape.hpp"
#include "evaluation/linker.hpp"
#include "foundations/function_ref.hpp"

namespace korvu::fused {

// How the comparison treats its values.
struct join_rules {
  bool casts_untyped;       // as `=` does, beside a number or a string; else as `eq`, to a string
  bool keys_are_sequences;  // of which some item must match; else one value
  bool probes_are_sequences;
  bool probe_always_evaluated;       // even for an item without a key
  std::optional<atomic_type> typed;  // the type of both operands of a typed variant of eq
};

// key = probe, or key eq probe, or a typed variant of eq that static typing chose; or where
// `negated`, the negation of one.
struct join_shape {
  cexpr_ptr key;  // reads the item
  cexpr_ptr probe;
  join_rules rules;
  bool negated = false;
};

// The equality that the condition computes, with `key` the side that `reads_item` says depends on
// the item and `probe` the side that does not, or its negation: not(C) for such an equality C, and
// where `takes_inequality`, an inequality, which is the negation of the equality where each side
// has one value. Only a quantifier gains by that: a filter keeps most items either way.
std::optional<join_shape> as_join(survey& facts, const cexpr_ptr& condition,
                                  function_ref<bool(const cexpr_ptr&)> reads_item,
                                  bool takes_inequality = false);

// The join that a predicate computes, which must not depend on the position.
std::optional<join_shape> as_join(survey& facts, const filter_shape& filter);

// Whether a filter judges each item alone, whatever items stand beside it: it asks for no position
// and no size, and constructs nothing.
bool judges_alone(linker& state, const filter_shape& filter);

// A filter by a conjunction of a join with another condition, as a filter by the other condition
// followed by the join. Both give the same items and fail alike, since the plain conjunction
// evaluates both of its sides, and a join that would fail declines.
struct split_join {
  filter_shape other;
  filter_shape joined;
  join_shape test;
};
std::optional<split_join> as_split_join(linker& state, const filter_shape& filter);

// A name that no query can write, for what a join evaluates once for itself and for the plain
// operation that runs where it declines.
const uqname& handed_input();

class join {
 public:
  // The input, which `source` computes, is linked already, after `first_read`
  // (invariants::reads_so_far). Links the key and the probe, with the item as `item` and, if it is
  // given, its position as `position`. The index lives in a cell where a loop repeats the filter
  // and its input stays, and for one run otherwise. Nothing where the index would not pay or would
  // not be exact: where the input constructs nodes, whose identities would
  // be new at each run, or where the probe reads the item.
  struct input {
    const cexpr_ptr& source;
    operand linked;
    std::size_t first_read;
    // Whether the plain operation runs over this same input, which it evaluates before anything
    // else. The join then evaluates it for both: an error there is the plain operation's own, and
    // a join that declines hands over what it evaluated, so that nothing is read twice, nor an
    // argument found taken by the first read.
    bool is_handed = true;
    // A slot that the input reads in place of what was linked from `first_read` on; the cell
    // depends only on the slots in use before it.
    std::optional<slot> held = std::nullopt;
  };
  static std::optional<join> link(linker& state, const cexpr_ptr& expression,
                                  const join_shape& shape, const uqname& item,
                                  const std::optional<uqname>& position, input items);

  // Calls `keep` with each item that passes and its index in the input, in order. False, having
  // called nothing, where the plain operation must decide: where the input `is_handed`, `handed`
  // then holds it.
  bool select(frame variables, function_ref<void(std::size_t, const item&)> keep,
              sequence& handed) const;

  // The join that passes the items that this one does not.
  join negation() const {
    join opposite = *this;
    opposite.negated_ = !negated_;
    return opposite;
  }

 private:
  explicit join(const nsenv& namespaces) : namespaces_(&namespaces) {}

  std::unique_ptr<cell_contents> build(frame variables) const;
  const sequence& values_of(const operand& side, frame variables, sequence& scratch) const;
  const sequence* probe_values(frame variables, sequence& scratch) const;
  bool decline(frame variables, std::unique_ptr<cell_contents>* own, sequence& handed) const;

  const nsenv* namespaces_;
  operand input_;
  linker::binder key_;
  std::optional<slot> position_;
  operand probe_;
  join_rules rules_ = {};
  bool negated_ = false;
  bool is_handed_ = true;
  std::optional<cell_ref> cell_;  // none where each run builds its own index
};

// Runs the join, or `plain` where the join declines. The input must not be handed over.
operand with_join(join joined, operand plain);

// for $x in E return if (C) then B else (), some $x in E satisfies C, and every $x in E satisfies
// C, where C is a join.
std::optional<operand> fuse_for_join(linker& state, const cexpr_ptr& expression);
std::optional<operand> fuse_some_join(linker& state, const cexpr_ptr& expression);
std::optional<operand> fuse_every_join(linker& state, const cexpr_ptr& expression);

}  // namespace korvu::fused

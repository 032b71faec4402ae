#include "evaluation/fused/join.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation/cast.hpp"
#include "evaluation/fused/comparison_shape.hpp"
#include "evaluation/fused/shapes.hpp"
#include "evaluation/operations/plain.hpp"
#include "evaluation/xerror.hpp"
#include "foundations/syntax/substitution.hpp"

namespace korvu::fused {
namespace {

using index_list = std::vector<std::uint32_t>;

const cexpr_ptr& without_boolean(const cexpr_ptr& expression) {
  const cexpr_ptr* inner = operand_of(expression, namespaces::fn_uri, "boolean");
  return inner ? without_boolean(*inner) : expression;
}

// One side of a value comparison: the operand, cast as a string if it is untyped. Gives the
// operand.
const cexpr_ptr* value_side(const cexpr_ptr& expression) {
  const std::optional<untyped_switch> shape = as_untyped_switch(expression);
  if (!shape || !shape->otherwise.variable ||
      !is_variable(shape->otherwise.body, *shape->otherwise.variable) ||
      !is_cast_of(shape->cast, AtomicString, shape->untyped)) {
    return nullptr;
  }
  return &shape->operand;
}

std::optional<cexpr_list> equality_operands(survey& facts, const cexpr_ptr& expression) {
  const std::optional<call_shape> call = as_call(facts, without_boolean(expression));
  if (!call || !call->source.name.is(namespaces::op_uri, "equal") || call->arguments.size() != 2) {
    return std::nullopt;
  }
  return call->arguments;
}

// One side of an equality as the plain evaluation meets it.
struct side {
  cexpr_ptr operand;
  bool is_sequence;          // of which some item must match
  bool is_always_evaluated;  // even where the other side has no value
};

// What a condition compares, and how.
struct equality {
  side left;
  side right;
  bool casts_untyped;  // as `=` does, beside a number or a string; else as `eq`, to a string
  std::optional<atomic_type> typed;  // the type of both operands, of a typed variant
};

// some $a in A satisfies some $b in B satisfies op:equal(...), as `=` is normalised.
std::optional<equality> as_general_equality(survey& facts, const cexpr_ptr& condition) {
  const auto* outer = condition->as<CSome>();
  const auto* inner =
      outer && !outer->type ? without_boolean(outer->condition)->as<CSome>() : nullptr;
  if (!inner || inner->type) return std::nullopt;
  const std::optional<cexpr_list> sides = equality_operands(facts, inner->condition);
  // Between them, the two sides read $a three times, which leaves none for B.
  if (!sides || !is_cast_after(sides->front(), outer->variable, inner->variable) ||
      !is_cast_after(sides->back(), inner->variable, outer->variable) ||
      facts.occurrences(outer->variable) != 3) {
    return std::nullopt;
  }
  return equality{{outer->input, true, true}, {inner->input, true, false}, true};
}

std::optional<equality> as_value_equality(survey& facts, const cexpr_ptr& condition) {
  const std::optional<cexpr_list> sides = equality_operands(facts, condition);
  const cexpr_ptr* left = sides ? value_side(sides->front()) : nullptr;
  const cexpr_ptr* right = sides ? value_side(sides->back()) : nullptr;
  if (!left || !right) return std::nullopt;
  return equality{{*left, false, true}, {*right, false, true}, false};
}

// The typed variants of eq whose operands have an exact hash here, with the type of those.
constexpr std::pair<const char*, atomic_type> typed_equalities[] = {
    {"int-equal", AtomicInt},
    {"integer-equal", AtomicInteger},
    {"double-equal", AtomicDouble},
    {"string-equal", AtomicString},
};

// Static typing leaves a typed variant, inside a quantifier for each side that may have more than
// one item: some $a in A satisfies some $b in B satisfies op:T-equal($a, $b), or some $b in B
// satisfies op:T-equal(A, $b), or op:T-equal(A, B), in either order.
std::optional<equality> as_typed_equality(survey& facts, const cexpr_ptr& condition) {
  std::vector<const CSome*> loops;
  const cexpr* inner = without_boolean(condition).get();
  for (const auto* some = inner->as<CSome>(); some && !some->type && loops.size() < 2;
       some = inner->as<CSome>()) {
    loops.push_back(some);
    inner = without_boolean(some->condition).get();
  }
  const cexpr_ptr core =
      loops.empty() ? without_boolean(condition) : without_boolean(loops.back()->condition);
  const std::optional<call_shape> call = as_call(facts, core);
  if (!call || call->arguments.size() != 2) return std::nullopt;
  const auto found = std::find_if(
      std::begin(typed_equalities), std::end(typed_equalities),
      [&](const auto& each) { return call->source.name.is(namespaces::op_uri, each.first); });
  if (found == std::end(typed_equalities)) return std::nullopt;
  // A side that is the variable of a quantifier stands for its input. Anything else runs once the
  // inputs of all the quantifiers have an item.
  std::size_t taken = 0;
  const auto side_of = [&](const cexpr_ptr& argument) -> side {
    for (std::size_t i = 0; i < loops.size(); ++i) {
      if (is_variable(argument, loops[i]->variable) && facts.occurrences(loops[i]->variable) == 1) {
        ++taken;
        return {loops[i]->input, true, i == 0};
      }
    }
    return {argument, false, loops.empty()};
  };
  equality typed{side_of(call->arguments[0]), side_of(call->arguments[1]), false, found->second};
  if (taken != loops.size()) return std::nullopt;
  return typed;
}

// The double that equals a number exactly, where comparing it as a double is what the operator
// does: doubles, and integers that a double holds exactly.
std::optional<double> exact_double(const item& value) {
  constexpr std::int64_t exact_limit = std::int64_t{1} << std::numeric_limits<double>::digits;
  std::optional<std::int64_t> whole;
  if (value.is(AtomicDouble)) return value.get_atomic().get<AtomicDouble>();
  if (value.is(AtomicInt)) whole = value.get_atomic().get<AtomicInt>();
  if (value.is(AtomicInteger)) whole = value.get_atomic().get<AtomicInteger>().to_int64();
  if (!whole || *whole < -exact_limit || *whole > exact_limit) return std::nullopt;
  return static_cast<double>(*whole);
}

// The key of a double; nothing for NaN, which equals nothing. Zero has one sign.
std::optional<double> number_key(double value) {
  if (value != value) return std::nullopt;
  return value == 0 ? 0.0 : value;
}

// The positions that have each key, in the order of the input. The first is in the chain itself,
// which spares most probes a second look-up; the rest run through one array.
class position_chains {
 public:
  struct chain {
    std::uint32_t first;
    std::uint32_t rest;  // the first link, or `end`
    std::uint32_t last;  // the last link, or `end` where the first is the last
  };

  // Appends `position` to the chain, or starts it where `is_new`. Positions arrive in order.
  void extend(chain& keyed, bool is_new, std::uint32_t position) {
    if (is_new) {
      keyed = {position, end, end};
      return;
    }
    const std::uint32_t last = keyed.last == end ? keyed.first : links_[keyed.last].position;
    if (last == position) return;
    const auto next = static_cast<std::uint32_t>(links_.size());
    (keyed.last == end ? keyed.rest : links_[keyed.last].next) = next;
    keyed.last = next;
    links_.push_back({position, end});
  }

  void append(const chain& keyed, index_list& found) const {
    found.push_back(keyed.first);
    for (std::uint32_t link = keyed.rest; link != end; link = links_[link].next) {
      found.push_back(links_[link].position);
    }
  }

 private:
  static constexpr std::uint32_t end = UINT32_MAX;
  struct link {
    std::uint32_t position;
    std::uint32_t next;
  };
  std::vector<link> links_;
};

// Doubles as keys. Their low bits are often all zero, so the high ones are mixed in.
struct number_keys {
  using key = double;
  using stored = double;

  static std::size_t hash(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return (bits ^ (bits >> 29)) * 0x9e3779b97f4a7c15;
  }
  bool equal(double kept, double value) const { return kept == value; }
  double store(double value) { return value; }
};

// Texts as keys, kept in one buffer, so that a key costs no allocation of its own.
struct text_keys {
  using key = std::string_view;
  struct stored {
    std::size_t offset;
    std::size_t size;
  };

  static std::size_t hash(std::string_view text) { return std::hash<std::string_view>{}(text); }
  bool equal(stored kept, std::string_view text) const {
    return std::string_view(bytes).substr(kept.offset, kept.size) == text;
  }
  stored store(std::string_view text) {
    const stored kept{bytes.size(), text.size()};
    bytes.append(text);
    return kept;
  }

  std::string bytes;
};

// The chains by key. Open addressing keeps a probe to about one cache miss, where a map of nodes
// takes several, which a large input makes slower by the size.
template <typename Keys>
class chain_table {
 public:
  using chain = position_chains::chain;
  using key = typename Keys::key;

  const chain* find(key wanted) const {
    if (entries_.empty()) return nullptr;
    const std::size_t hash = Keys::hash(wanted);
    for (std::size_t at = place_of(hash);; at = (at + 1) & mask()) {
      const entry& next = entries_[at];
      if (!next.is_used) return nullptr;
      if (next.hash == hash && keys_.equal(next.kept, wanted)) return &next.value;
    }
  }

  std::pair<chain*, bool> try_emplace(key wanted) {
    if (2 * (size_ + 1) > entries_.size()) grow();
    const std::size_t hash = Keys::hash(wanted);
    std::size_t at = place_of(hash);
    for (; entries_[at].is_used; at = (at + 1) & mask()) {
      entry& next = entries_[at];
      if (next.hash == hash && keys_.equal(next.kept, wanted)) return {&next.value, false};
    }
    entries_[at] = {hash, keys_.store(wanted), {}, true};
    ++size_;
    return {&entries_[at].value, true};
  }

 private:
  struct entry {
    std::size_t hash;
    typename Keys::stored kept;
    chain value;
    bool is_used;
  };

  std::size_t mask() const { return entries_.size() - 1; }
  std::size_t place_of(std::size_t hash) const { return (hash >> 20 ^ hash) & mask(); }

  void grow() {
    std::vector<entry> old(std::max<std::size_t>(16, 2 * entries_.size()));
    old.swap(entries_);
    for (const entry& moved : old) {
      if (!moved.is_used) continue;
      std::size_t at = place_of(moved.hash);
      while (entries_[at].is_used) at = (at + 1) & mask();
      entries_[at] = moved;
    }
  }

  Keys keys_;
  std::vector<entry> entries_;
  std::size_t size_ = 0;
};

using number_table = chain_table<number_keys>;
using text_table = chain_table<text_keys>;

// The index of one input, for one operator.
class join_index final : public cell_contents {
 public:
  join_index(const nsenv& namespaces, const join_rules& rules)
      : namespaces_(namespaces), rules_(rules) {}

  // Declines for good where a key is of a sort that has no hash, or where the operator would fail:
  // on anything but one value where it takes one, and for a typed variant, on one of another type.
  void add(const sequence& keys, std::uint32_t position) {
    if (!fits(keys, rules_.keys_are_sequences)) usable = false;
    keys_seen += keys.size();
    for (const item& key : keys) {
      if (usable) add(key, position);
    }
  }

  // Appends the positions whose keys match one of the values, or declines.
  bool probe(const sequence& values, index_list& found) const {
    if (!fits(values, rules_.probes_are_sequences)) return false;
    std::size_t chains = 0;
    for (const item& value : values) {
      if (!probe(value, found, chains)) return false;
    }
    if (chains > 1) {
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    return true;
  }

  bool usable = true;
  sequence items;
  std::size_t keys_seen = 0;

 private:
  bool fits(const sequence& values, bool may_be_many) const {
    if (!may_be_many && values.size() != 1) return false;
    return !rules_.typed || std::all_of(values.begin(), values.end(),
                                        [&](const item& value) { return value.is(*rules_.typed); });
  }

  bool is_text(const item& value) const {
    return value.is(AtomicString) || (!rules_.casts_untyped && value.is(AtomicUntyped));
  }

  void add(const item& key, std::uint32_t position) {
    if (key.is(AtomicUntyped) && rules_.casts_untyped) {
      add_text(key, position);
      const auto number = cast::try_cast(namespaces_, AtomicDouble, key.get_atomic());
      if (!number) {
        has_untyped_not_number_ = true;
      } else if (const auto found = number_key(number->get<AtomicDouble>())) {
        add_to(by_untyped_number_, *found, position);
      }
    } else if (is_text(key)) {
      has_strings_ = true;
      add_text(key, position);
    } else if (const std::optional<double> number = exact_double(key)) {
      has_numbers_ = true;
      if (const auto found = number_key(*number)) add_to(by_number_, *found, position);
    } else {
      usable = false;
    }
  }

  void add_text(const item& key, std::uint32_t position) {
    add_to(by_text_, key.get_atomic().text(), position);
  }

  template <typename Table>
  void add_to(Table& positions, typename Table::key key, std::uint32_t position) {
    const auto [entry, is_new] = positions.try_emplace(key);
    chains_.extend(*entry, is_new, position);
  }

  // Where a pair of the value and some key would fail, only the plain filter knows whether the
  // failure comes before a match.
  bool probe(const item& value, index_list& found, std::size_t& chains) const {
    if (value.is(AtomicUntyped) && rules_.casts_untyped) {
      append(by_text_, std::string_view(value.get_atomic().text()), found, chains);
      if (!has_numbers_) return true;
      const auto number = cast::try_cast(namespaces_, AtomicDouble, value.get_atomic());
      if (!number) return false;
      if (const auto key = number_key(number->get<AtomicDouble>())) {
        append(by_number_, *key, found, chains);
      }
      return true;
    }
    if (is_text(value)) {
      if (has_numbers_) return false;
      append(by_text_, std::string_view(value.get_atomic().text()), found, chains);
      return true;
    }
    const std::optional<double> number = exact_double(value);
    if (!number || has_strings_ || has_untyped_not_number_) return false;
    if (const auto key = number_key(*number)) {
      append(by_number_, *key, found, chains);
      append(by_untyped_number_, *key, found, chains);
    }
    return true;
  }

  template <typename Table>
  void append(const Table& positions, typename Table::key key, index_list& found,
              std::size_t& chains) const {
    const chain* entry = positions.find(key);
    if (!entry) return;
    chains_.append(*entry, found);
    ++chains;
  }

  const nsenv& namespaces_;
  join_rules rules_;
  bool has_untyped_not_number_ = false;
  bool has_strings_ = false;  // or, for `eq`, untyped values
  bool has_numbers_ = false;
  position_chains chains_;
  using chain = position_chains::chain;
  text_table by_text_;
  number_table by_number_;
  number_table by_untyped_number_;
};

}  // namespace

std::optional<join_shape> as_join(survey& facts, const cexpr_ptr& condition,
                                  function_ref<bool(const cexpr_ptr&)> reads_item) {
  std::optional<equality> compared = as_general_equality(facts, without_boolean(condition));
  if (!compared) compared = as_value_equality(facts, condition);
  if (!compared) compared = as_typed_equality(facts, condition);
  if (!compared) return std::nullopt;
  side key = compared->left;
  side probe = compared->right;
  if (!reads_item(key.operand)) std::swap(key, probe);
  constexpr std::uint8_t effects = dependence::prints | dependence::constructs;
  if (!reads_item(key.operand) || reads_item(probe.operand) ||
      facts.depends(key.operand, effects) || facts.depends(probe.operand, effects)) {
    return std::nullopt;
  }
  return join_shape{key.operand,
                    probe.operand,
                    {compared->casts_untyped, key.is_sequence, probe.is_sequence,
                     probe.is_always_evaluated, compared->typed}};
}

std::optional<join_shape> as_join(survey& facts, const filter_shape& filter) {
  if (facts.depends(filter.test, dependence::on_position | dependence::on_last))
    return std::nullopt;
  return as_join(facts, filter.test,
                 [&](const cexpr_ptr& side) { return facts.depends(side, dependence::on_dot); });
}

std::optional<join> join::link(linker& state, const cexpr_ptr& expression, const join_shape& shape,
                               const uqname& item, const std::optional<uqname>& position,
                               input items) {
  if (state.facts().depends(items.source, dependence::prints | dependence::constructs)) {
    return std::nullopt;
  }
  join linked(state.namespaces());
  linked.input_ = std::move(items.linked);
  linked.rules_ = shape.rules;
  const linker::scope variable(state, item);
  std::optional<linker::scope> counter;
  if (position) linked.position_ = counter.emplace(state, *position).bound();
  linked.key_ = {variable.bound(), state.link(shape.key)};
  const free_slots reads = state.loops().reads_since(items.first_read, variable.bound());

  const std::size_t probe_reads = state.loops().reads_so_far();
  linked.probe_ = state.link(shape.probe);
  const free_slots probed = state.loops().reads_since(probe_reads, UINT32_MAX);
  if (std::any_of(probed.begin(), probed.end(),
                  [&](slot read) { return read >= variable.bound(); }))
    return std::nullopt;

  const std::optional<cell_ref> cell = state.loops().cell_for(*expression, reads);
  if (!cell) return std::nullopt;
  linked.cell_ = *cell;
  return linked;
}

// A typed variant takes its operands as they are, and fails on a node.
const sequence& join::values_of(const operand& side, frame variables, sequence& scratch) const {
  return rules_.typed ? side.view(variables, scratch) : side.atomized(variables, scratch);
}

bool join::select(frame variables, function_ref<void(std::size_t, const item&)> keep) const {
  std::unique_ptr<cell_contents>& cell = cell_.in();
  if (!cell) cell = build(variables);
  const auto& index = static_cast<const join_index&>(*cell);
  if (!index.usable) return false;
  // Where the probe would not be evaluated, it cannot fail.
  if (index.items.empty() || (index.keys_seen == 0 && !rules_.probe_always_evaluated)) {
    return true;
  }
  index_list found;
  try {
    sequence scratch;
    if (!index.probe(values_of(probe_, variables, scratch), found)) return false;
  } catch (const error::query&) {
    return false;
  } catch (const xerror::xquery_error&) {
    return false;
  }
  for (const std::uint32_t position : found) keep(position, index.items[position]);
  return true;
}

std::unique_ptr<cell_contents> join::build(frame variables) const {
  auto index = std::make_unique<join_index>(*namespaces_, rules_);
  try {
    input_.append_to(variables, index->items);
    loop_variable current(variables, key_.variable);
    loop_variable counter(variables, position_);
    for (std::uint32_t i = 0; i < index->items.size() && index->usable; ++i) {
      current.set(index->items[i]);
      if (position_) counter.set(item::of<AtomicInteger>(std::int64_t{i} + 1));
      sequence scratch;
      index->add(values_of(key_.body, variables, scratch), i);
    }
  } catch (const error::query&) {
    index->usable = false;
  } catch (const xerror::xquery_error&) {
    index->usable = false;
  }
  return index;
}

operand with_join(join joined, operand plain) {
  return make_action(
      [joined = std::move(joined), plain = std::move(plain)](frame variables, sequence& out) {
        const auto keep = [&](std::size_t, const item& passed) { out.push_back(passed); };
        if (!joined.select(variables, keep)) plain.append_to(variables, out);
      });
}

namespace {

// The join that a loop's condition computes, if the loop can take its items from one. A declared
// type tests every item, and so does the plain loop.
template <typename Loop>
std::optional<join_shape> loop_join(survey& facts, const Loop& loop, const cexpr_ptr& condition) {
  if (loop.type) return std::nullopt;
  return as_join(facts, condition, [&](const cexpr_ptr& side) {
    return free_variables(side).contains(loop.variable);
  });
}

}  // namespace

std::optional<operand> fuse_for_join(linker& state, const cexpr_ptr& expression) {
  const auto* loop = expression->as<CFor>();
  const auto* choice = loop ? loop->body->as<CIf>() : nullptr;
  if (!choice || !choice->else_branch->is<CEmpty>()) return std::nullopt;
  if (loop->position && (loop->position == loop->variable)) return std::nullopt;
  const std::optional<join_shape> shape = loop_join(state.facts(), *loop, choice->condition);
  if (!shape) return std::nullopt;
  const std::size_t first_read = state.loops().reads_so_far();
  std::optional<join> joined = join::link(state, expression, *shape, loop->variable, loop->position,
                                          {loop->input, state.link(loop->input), first_read});
  if (!joined) return std::nullopt;
  const linker::scope variable(state, loop->variable);
  std::optional<linker::scope> position;
  if (loop->position) position.emplace(state, *loop->position);
  return make_passing([joined = std::move(*joined), item_slot = variable.bound(),
                       position_slot = position ? std::optional(position->bound()) : std::nullopt,
                       body = state.link(choice->then_branch),
                       plain = plain::link(state, expression, *loop)](frame variables, auto& out) {
    // Building the index, before the first call of `run`, binds the same slots.
    sequence current;
    sequence counter;
    const auto run = [&](std::size_t index, const item& passed) {
      variables[item_slot] = &(current = passed);
      if (position_slot) {
        counter = item::of<AtomicInteger>(static_cast<std::int64_t>(index) + 1);
        variables[*position_slot] = &counter;
      }
      body.append_to(variables, out);
    };
    if (!joined.select(variables, run)) plain.append_to(variables, out);
  });
}

std::optional<operand> fuse_some_join(linker& state, const cexpr_ptr& expression) {
  const auto* some = expression->as<CSome>();
  if (!some) return std::nullopt;
  const std::optional<join_shape> shape = loop_join(state.facts(), *some, some->condition);
  if (!shape) return std::nullopt;
  const std::size_t first_read = state.loops().reads_so_far();
  std::optional<join> joined = join::link(state, expression, *shape, some->variable, std::nullopt,
                                          {some->input, state.link(some->input), first_read});
  if (!joined) return std::nullopt;
  return make_condition([joined = std::move(*joined),
                         plain = plain::link(state, expression, *some)](frame variables) {
    bool found = false;
    if (!joined.select(variables, [&](std::size_t, const item&) { found = true; })) {
      return plain.holds(variables);
    }
    return found;
  });
}

}  // namespace korvu::fused

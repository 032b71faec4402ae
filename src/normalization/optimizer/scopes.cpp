/*
 * Keeps a stack of open binders and a set of running counters, and decides from them whether the
 * value of a let may move to the place where its variable is read. Opening a binder stores a
 * snapshot of the counters, and an offer is taken only if comparing that snapshot with the present
 * shows no obstacle in between. Reads and dropped expressions adjust the use count of the
 * innermost binder, which closing it reports. Binders must close in the reverse order of opening,
 * and each enter needs a leave with the same flags, or the comparisons mean nothing.
 */
#include "normalization/optimizer/scopes.hpp"

#include <utility>

namespace korvu::optim {
namespace {

// Moving any other value into a loop would evaluate it once per iteration, and give each node that
// it constructs a new identity.
bool is_trivial(const cexpr& value) { return value.is<CVar>() || value.is<CLiteral>(); }

std::uint32_t tag_of_name(const uqname& name) { return hash_tag(std::hash<uqname>{}(name)); }

}  // namespace

// The reference lasts only until another new name is added, since `names_` may then move.
scopes::name_state& scopes::state_of(const uqname& name) {
  const std::uint32_t tag = tag_of_name(name);
  const auto [slot, is_new] = places_.find_or_take(
      tag, [&](const name_slot& each) { return names_[each.index - 1].name == name; });
  if (is_new) {
    names_.push_back({.name = name});
    *slot = {tag, static_cast<std::uint32_t>(names_.size())};
  }
  return names_[slot->index - 1];
}

void scopes::open(const uqname& name, const facts& known, std::optional<known_expr> offer) {
  name_state& state = state_of(name);
  // A name that was read while unbound counts as well: a value may mention that outer variable,
  // and this binder would change what it refers to.
  const bool hides = state.innermost || state.is_read_unbound;
  const bool is_visible = prolog_.is_read_by_functions(name);
  now_.hiding_binders += hides;
  now_.visible_binders += is_visible;
  const auto hidden = std::exchange(state.innermost, bindings_.size());
  // The snapshot is taken after the counters went up, so a binder never counts as lying between
  // itself and a use.
  bindings_.push_back({static_cast<std::size_t>(&state - names_.data()), hidden, hides, is_visible,
                       known, std::move(offer), now_});
}

usage scopes::close() {
  const binding& closed = bindings_.back();
  usage used = closed.used;
  used.is_pinned = closed.is_visible && now_.calls != closed.opened.calls;
  names_[closed.state].innermost = closed.hidden;
  now_.hiding_binders -= closed.hides;
  now_.visible_binders -= closed.is_visible;
  bindings_.pop_back();
  return used;
}

void scopes::adjust(bool repeats, bool is_conditional, int step) {
  if (repeats) now_.loops += step;
  if (is_conditional) now_.branches += step;
}

void scopes::record(const facts& own) {
  // These two totals never go down, unlike the nesting counts, so a difference means that
  // something ran in between.
  now_.effects += own.acts != effect::none;
  now_.calls += own.calls_function;
}

std::optional<std::size_t> scopes::find(const uqname& name) const {
  const name_slot* found = places_.find(tag_of_name(name), [&](const name_slot& each) {
    return names_[each.index - 1].name == name;
  });
  return found ? names_[found->index - 1].innermost : std::nullopt;
}

facts scopes::read(const uqname& name) {
  name_state& state = state_of(name);
  if (state.innermost) {
    binding& bound = bindings_[*state.innermost];
    ++bound.used.count;
    return bound.known;
  }
  state.is_read_unbound = true;
  const facts* global = prolog_.find_global(name);
  return global ? *global : unbound_;
}

void scopes::forget(const cexpr_ptr& dropped) {
  for_each_free_use(dropped, [&](const uqname& name) {
    if (const auto index = find(name)) --bindings_[*index].used.count;
  });
}

bool scopes::keeps_effects(const known_expr& value, const checkpoint& origin) const {
  // A literal may enter a loop, but a constructor may not. Past this test, a value without effects
  // can move anywhere. One with effects must not pass another effect, and unless it is `ordered`
  // it must also stay out of a branch that might not run.
  if (now_.loops != origin.loops && !is_trivial(*value.node)) return false;
  if (value.known.acts == effect::none) return true;
  if (now_.effects != origin.effects) return false;
  return value.known.acts == effect::ordered || now_.branches == origin.branches;
}

bool scopes::would_capture(const known_expr& value, std::size_t origin) const {
  const checkpoint& then = bindings_[origin].opened;
  // A called function may read a visible variable that was bound since the let, and the walk below
  // would not find that use in the value itself.
  if (value.known.calls_function && now_.visible_binders != then.visible_binders) return true;
  // The usual case, which spares a walk over the value.
  if (now_.hiding_binders == then.hiding_binders) return false;
  bool is_captured = false;
  // An empty optional compares less than any index, so an unbound name is never captured. Nor does
  // the binder at `origin` itself count, only those opened after it.
  for_each_free_use(value.node,
                    [&](const uqname& name) { is_captured = is_captured || find(name) > origin; });
  return is_captured;
}

std::optional<known_expr> scopes::take_offer(const uqname& name) {
  const auto index = find(name);
  if (!index) return std::nullopt;
  binding& bound = bindings_[*index];
  if (!bound.offer || !keeps_effects(*bound.offer, bound.opened) ||
      would_capture(*bound.offer, *index)) {
    return std::nullopt;
  }
  bound.used.is_inlined = true;
  // Emptying the offer makes sure that the value is handed out at most once.
  return std::exchange(bound.offer, std::nullopt);
}

}  // namespace korvu::optim

/*
 * Reads a model as a kind, a few details and at most two parts, so that rewriting, hashing and
 * comparison need no case for each kind. Concepts sort the kinds by the members they have, and
 * parts_of() turns that into pointers which the other functions follow. Rewriting shares what does
 * not change. Comparison relies on the hash, which each node keeps once it is computed, so a node
 * must not change after that.
 */
#include "types/schema/model_structure.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundations/names/resolve.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/stack_guard.hpp"

namespace korvu {
namespace {

template <typename Kind>
concept has_content = requires(Kind kind) {
  kind.content;
};
// A kind with `right` must consist of just a left and a right operand, in this order, because
// with_parts() assigns both at once.
template <typename Kind>
concept has_operands = requires(Kind kind) {
  kind.right;
};
template <typename Kind>
concept has_name = requires(Kind kind) {
  kind.name;
};

// What tells two models of one kind apart, other than their parts.
using details = std::pair<std::int64_t, std::int64_t>;

// The second number keeps resolved and unresolved names apart, whose ids may coincide: id 7 gives
// (7, 0) or (7, 1).
details details_of(const model_ptr& type) {
  return match(
      type->desc,
      [](const has_name auto& named) {
        if (named.name.is_resolved()) return details(named.name.resolved().id, 0);
        return details(named.name.unresolved().id, 1);
      },
      [](const Occurrence& bound) { return details(bound.min.count(), bound.max.count()); },
      [](const AtomicModel& atomic) { return details(static_cast<int>(atomic.type), 0); },
      [](const auto&) { return details(); });
}

// Fields are not parts and do not enter the hash, so this comparison alone tells two tuples apart.
// Order and number of fields count.
bool same_fields(const TupleModel& a, const TupleModel& b) {
  return std::equal(a.fields.begin(), a.fields.end(), b.fields.begin(), b.fields.end(),
                    [](const tuple_field_model& x, const tuple_field_model& y) {
                      return x.name == y.name && same_structure(x.type, y.type);
                    });
}

// The type of the name picks the overload, which lets resolve_own_name() handle every named kind
// in one lambda.
elem_symbol resolved(const nsenv& env, elem_symbol name) {
  return resolve::resolve_elem_symbol(env, name);
}
attr_symbol resolved(const nsenv& env, attr_symbol name) {
  return resolve::resolve_attr_symbol(env, name);
}
group_symbol resolved(const nsenv& env, group_symbol name) {
  return resolve::resolve_group_symbol(env, name);
}

}  // namespace

model_parts parts_of(const model_ptr& type) {
  return match(
      type->desc, [](const has_content auto& node) { return model_parts{&node.content}; },
      [](const has_operands auto& pair) {
        return model_parts{&pair.left, &pair.right};
      },
      [](const Occurrence& bound) { return model_parts{&bound.body}; },
      [](const auto&) { return model_parts(); });
}

bool is_composite(const model_ptr& type) {
  return type->is<Occurrence>() || type->is<SequenceModel>() || type->is<ChoiceModel>() ||
         type->is<InterleaveModel>();
}

// `type` must have a first part. Returning the same node when nothing changed keeps its hash and
// saves a copy.
model_ptr with_parts(const model_ptr& type, model_ptr first, model_ptr second) {
  const model_parts old = parts_of(type);
  if (*old.first == first && (!old.second || *old.second == second)) return type;
  model_desc changed = type->desc;
  match(
      changed, [&](has_content auto& node) { node.content = std::move(first); },
      [&](has_operands auto& pair) {
        pair = {std::move(first), std::move(second)};
      },
      [&](Occurrence& bound) { bound.body = std::move(first); }, [](auto&) {});
  return fmkmodel(std::move(changed), type->loc);
}

model_ptr nest_right(const model_ptr& type, function_ref<model_ptr(const model_ptr&)> image_of) {
  model_ptr nested;
  // The right operand is pushed last and popped first, so members are visited from last to first.
  // For ((a, b), c) the result grows from c to (b, c) to (a, (b, c)). The explicit stack keeps
  // long sequences from recursing.
  for (std::vector<const model_ptr*> pending{&type}; !pending.empty();) {
    const model_ptr& next = *pending.back();
    pending.pop_back();
    if (const auto* pair = next->as<SequenceModel>()) {
      pending.insert(pending.end(), {&pair->left, &pair->right});
    } else {
      nested = nested ? fmkmodel(SequenceModel{image_of(next), nested}, type->loc) : image_of(next);
    }
  }
  return nested;
}

model_ptr resolve_own_name(const nsenv& env, const model_ptr& type) {
  return match(
      type->desc,
      [&](const has_name auto& named) {
        auto changed = named;
        changed.name = resolved(env, named.name);
        return fmkmodel(std::move(changed), type->loc);
      },
      [&](const auto&) { return type; });
}

std::size_t structure_hash(const model_ptr& type) {
  if (type->structure_hash != 0) return type->structure_hash;
  check_stack();
  const details own = details_of(type);
  const model_parts parts = parts_of(type);
  const std::size_t first = parts.first ? structure_hash(*parts.first) : 0;
  const std::size_t second = parts.second ? structure_hash(*parts.second) : 0;
  // Zero means not computed yet, so the lowest bit is set to keep a real hash from being zero.
  return type->structure_hash =
             hash_of(type->desc.index(), own.first, own.second, first, second) | 1;
}

bool same_structure(const model_ptr& a, const model_ptr& b) {
  if (a == b) return true;
  check_stack();
  // Different hashes settle the matter early, but equal ones may be a collision, so details and
  // parts are still compared. Equal kinds also ensure that both sides have the same parts below.
  if (a->desc.index() != b->desc.index() || structure_hash(a) != structure_hash(b) ||
      details_of(a) != details_of(b)) {
    return false;
  }
  if (const auto* tuple = a->as<TupleModel>()) return same_fields(*tuple, *b->as<TupleModel>());
  const model_parts x = parts_of(a);
  const model_parts y = parts_of(b);
  return (!x.first || same_structure(*x.first, *y.first)) &&
         (!x.second || same_structure(*x.second, *y.second));
}

}  // namespace korvu

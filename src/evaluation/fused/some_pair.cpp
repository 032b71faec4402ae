#include "evaluation/fused/some_pair.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "evaluation/cast.hpp"
#include "foundations/open_table.hpp"
#include "foundations/values/comparisons.hpp"

namespace korvu::fused {
namespace {

using arithmetic::comparison;

// The numbers come first, in the order of promotion.
enum class group : std::uint8_t { exact, single, real, untyped, text, boolean, qname, uri, other };
constexpr std::size_t group_count = 9;

group group_of(const item& value) {
  if (!value.is_atomic()) return group::other;
  switch (value.get_atomic().type()) {
    case AtomicInt:
    case AtomicInteger:
    case AtomicDecimal: return group::exact;
    case AtomicFloat: return group::single;
    case AtomicDouble: return group::real;
    case AtomicUntyped: return group::untyped;
    case AtomicString: return group::text;
    case AtomicBoolean: return group::boolean;
    case AtomicQName: return group::qname;
    case AtomicAnyURI: return group::uri;
    default: return group::other;
  }
}

bool is_number(group kind) { return kind <= group::real; }

bool is_ordering(comparison which) {
  return which != comparison::equal && which != comparison::nequal;
}

// What a general comparison makes of an untyped item beside an item of the group `other`.
group as_beside(group own, group other) {
  if (own != group::untyped) return own;
  if (is_number(other)) return group::real;
  return other == group::untyped || other == group::text ? group::text : group::untyped;
}

// The type in which the items of two groups are compared, or none where a pair may fail or where
// only the built-in knows. Two whole numbers or decimals compare exactly; beside a float or a
// double, both are doubles.
std::optional<atomic_type> meeting_type(const pair_rules& rules, group left, group right) {
  if (rules.promoted_to) return rules.promoted_to;
  if (rules.converts_untyped) {
    const group converted = as_beside(left, right);
    right = as_beside(right, left);
    left = converted;
  }
  if (is_number(left) && is_number(right)) {
    return left == group::exact && right == group::exact ? AtomicDecimal : AtomicDouble;
  }
  if (left != right) return std::nullopt;
  switch (left) {
    case group::text: return AtomicString;
    case group::boolean: return AtomicBoolean;
    case group::qname: return is_ordering(rules.which) ? std::nullopt : std::optional(AtomicQName);
    case group::uri: return is_ordering(rules.which) ? std::nullopt : std::optional(AtomicAnyURI);
    default: return std::nullopt;
  }
}

// The value that an item becomes in the type, as a cast or a promotion makes it, or none where
// that fails.
std::optional<atomic_value> converted(const nsenv& namespaces, const item& value,
                                      atomic_type type) {
  const atomic_value& atomic = value.get_atomic();
  if (atomic.type() == type) return atomic;
  if (atomic.type() == AtomicUntyped) return cast::try_cast(namespaces, type, atomic);
  const std::span<const atomic_type> wider = datatypes::can_be_promoted_to(atomic.type());
  if (std::find(wider.begin(), wider.end(), type) == wider.end()) return std::nullopt;
  return cast::eval_cast(namespaces, type, atomic);
}

// A set of values of one type, in one block: a miss, the common case of a join, costs one look at
// one slot rather than a walk through scattered nodes. The slot of a value is fetched from memory
// some values ahead of its turn, so that the waits for memory overlap.
class value_set {
  struct slot {
    std::uint32_t tag;
    std::uint32_t index;  // one more than that of the value; 0 for a free slot
  };
  // At most half the slots are taken, so that probes stay short.
  struct layout {
    static bool is_free(const slot& each) { return each.index == 0; }
    static std::uint32_t tag_of(const slot& each) { return each.tag; }
    static constexpr std::size_t load = 2;
  };

  auto same_as(const atomic_value& value) const {
    return [this, &value](const slot& each) { return values_[each.index - 1] == value; };
  }

 public:
  static constexpr std::size_t fetched_ahead = 16;

  value_set() = default;
  // A value that repeats one before it stays in the block without a slot.
  explicit value_set(std::vector<atomic_value> values) : values_(std::move(values)) {
    slots_.reserve(values_.size());
    std::array<std::uint32_t, fetched_ahead> tags{};  // of the values fetched, by index modulo
    const auto fetch_at = [&](std::size_t index) {
      slots_.fetch(tags[index % fetched_ahead] = tag_of(values_[index]));
    };
    for (std::size_t i = 0; i < std::min(fetched_ahead, values_.size()); ++i) fetch_at(i);
    for (std::size_t i = 0; i < values_.size(); ++i) {
      const std::uint32_t tag = tags[i % fetched_ahead];
      if (i + fetched_ahead < values_.size()) fetch_at(i + fetched_ahead);
      const auto [taken, is_new] = slots_.find_or_take(tag, same_as(values_[i]));
      if (is_new) *taken = {tag, static_cast<std::uint32_t>(i + 1)};
    }
  }

  static std::uint32_t tag_of(const atomic_value& value) {
    return hash_tag(std::hash<atomic_value>{}(value));
  }
  void fetch(std::uint32_t tag) const { slots_.fetch(tag); }

  bool contains(const atomic_value& value) const {
    return slots_.find(tag_of(value), same_as(value)) != nullptr;
  }

 private:
  std::vector<atomic_value> values_;
  open_table<slot, layout> slots_;
};

bool is_ordered(const atomic_value& value) { return std::is_eq(value <=> value); }

// What the operator needs to know of some values of one type.
class summary {
 public:
  // Without values where some item could not be converted.
  summary(comparison which, std::optional<std::vector<atomic_value>> values)
      : failed(!values), which_(which) {
    if (!values) return;
    // A NaN equals nothing and is no extreme.
    if (which == comparison::equal) {
      std::erase_if(*values, [](const atomic_value& value) { return !is_ordered(value); });
      values_ = value_set(std::move(*values));
      return;
    }
    for (atomic_value& value : *values) {
      if (which == comparison::nequal) {
        if (!first_) first_ = value;
        has_other_ = has_other_ || value != *first_;
      }
      if (!is_ordered(value)) continue;
      if (!least_ || value < *least_) least_ = value;
      if (!greatest_ || value > *greatest_) greatest_ = std::move(value);
    }
  }

  // Whether `value` compares true with one of the values.
  bool holds_with(const atomic_value& value) const {
    switch (which_) {
      case comparison::equal: return values_.contains(value);
      // Of two values that differ, at least one differs from any value.
      case comparison::nequal: return has_other_ || (first_ && value != *first_);
      case comparison::lt: return greatest_ && value < *greatest_;
      case comparison::gt: return least_ && value > *least_;
      case comparison::le: return greatest_ && value <= *greatest_;
      case comparison::ge: break;
    }
    return least_ && value >= *least_;
  }

  // Asks for what holds_with will read of memory.
  void expect(const atomic_value& value) const {
    if (which_ == comparison::equal) values_.fetch(value_set::tag_of(value));
  }

  bool failed;

 private:
  comparison which_;
  value_set values_;
  std::optional<atomic_value> first_;
  bool has_other_ = false;
  std::optional<atomic_value> least_;
  std::optional<atomic_value> greatest_;
};

class right_side {
 public:
  right_side(const nsenv& namespaces, const pair_rules& rules, const sequence& items)
      : namespaces_(namespaces), rules_(rules) {
    for (const item& each : items)
      members_[static_cast<std::size_t>(group_of(each))].push_back(&each);
  }

  // Whether the row of `left` holds a pair; none where it must be compared pair by pair.
  std::optional<bool> row_holds(const item& left) {
    const group own = group_of(left);
    bool found = false;
    // Every group is asked even after a pair is found, because a pair of a later group might fail
    // before it.
    for (std::size_t index = 0; index < group_count; ++index) {
      if (members_[index].empty()) continue;
      const auto kind = static_cast<group>(index);
      const std::optional<atomic_type> type = meeting_type(rules_, own, kind);
      if (!type || own == group::other || kind == group::other) return std::nullopt;
      const std::optional<atomic_value> value = converted(namespaces_, left, *type);
      const summary& values = summary_of(kind, *type);
      if (!value || values.failed) return std::nullopt;
      found = found || values.holds_with(*value);
    }
    return found;
  }

  // Asks for what row_holds(left) will read of memory.
  void expect(const item& left) {
    const group own = group_of(left);
    for (std::size_t index = 0; index < group_count && own != group::other; ++index) {
      const auto kind = static_cast<group>(index);
      const std::optional<atomic_type> type = meeting_type(rules_, own, kind);
      if (members_[index].empty() || !type || kind == group::other) continue;
      const std::optional<atomic_value> value = converted(namespaces_, left, *type);
      if (value) summary_of(kind, *type).expect(*value);
    }
  }

 private:
  struct made_summary {
    group kind;
    atomic_type type;
    summary values;
  };

  // A group meets only a few types, so a short list serves. What it gives stays valid while the
  // list grows.
  const summary& summary_of(group kind, atomic_type type) {
    for (const made_summary& made : summaries_) {
      if (made.kind == kind && made.type == type) return made.values;
    }
    const std::vector<const item*>& members = members_[static_cast<std::size_t>(kind)];
    std::optional<std::vector<atomic_value>> values(std::in_place);
    values->reserve(members.size());
    for (const item* member : members) {
      std::optional<atomic_value> value = converted(namespaces_, *member, type);
      if (!value) {
        values.reset();
        break;
      }
      values->push_back(std::move(*value));
    }
    return summaries_
        .emplace_back(made_summary{kind, type, summary(rules_.which, std::move(values))})
        .values;
  }

  const nsenv& namespaces_;
  const pair_rules& rules_;
  std::array<std::vector<const item*>, group_count> members_;
  std::deque<made_summary> summaries_;  // which keeps its elements in place as it grows
};

}  // namespace

bool some_pair_holds(const nsenv& namespaces, const pair_rules& rules, const sequence& left,
                     const sequence& right, function_ref<bool(const item&, const item&)> compare) {
  right_side index(namespaces, rules, right);
  const bool fetches = rules.which == arithmetic::comparison::equal;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (fetches && i + value_set::fetched_ahead < left.size()) {
      index.expect(left[i + value_set::fetched_ahead]);
    }
    const item& first = left[i];
    const std::optional<bool> row = index.row_holds(first);
    if (row) {
      if (*row) return true;
      continue;
    }
    for (const item& second : right) {
      if (compare(first, second)) return true;
    }
  }
  return false;
}

}  // namespace korvu::fused

// An item: an atomic value, a node or a tuple, in 24 bytes.
//
// All three lie in the fields of one atomic_value, so copying, moving and destroying an item never
// asks what it holds. An item owns a reference, so it is not trivially copyable: it moves to
// another address by its move constructor, which leaves an item that owns nothing.
#pragma once

#include <cstdint>
#include <type_traits>

#include "datamodel/node.hpp"
#include "foundations/values/atomic_value.hpp"

namespace korvu {

class tuple;

class item {
 public:
  // The empty string.
  item() = default;
  item(atomic_value value) : value_(std::move(value)) {}
  item(node held) : item(node_tag, std::move(held.owner_), held.index_) {}
  item(const tree& owner, node_index index) : item(node(owner, index)) {}
  explicit item(const tuple& record);

  // item::of<AtomicBoolean>(true), item::of<AtomicInt>(7).
  template <atomic_type Type>
  static item of(payload_of<Type> payload) {
    return atomic_value::build<Type>(std::move(payload));
  }

  bool is_atomic() const { return value_.type_ < node_tag; }
  bool is_node() const { return value_.type_ == node_tag; }
  bool is_tuple() const { return value_.type_ == tuple_tag; }
  bool is(atomic_type type) const { return value_.type_ == type; }
  bool is(node_kind kind) const { return is_node() && get_node().kind() == kind; }

  // Each throws a Datamodel error for an item that holds something else.
  const atomic_value& get_atomic() const {
    if (!is_atomic()) [[unlikely]]
      throw_not_a("value");
    return value_;
  }
  node get_node() const {
    if (!is_node()) [[unlikely]]
      throw_not_a("node");
    return {value_.owner_, value_.extent_};
  }
  const tuple& get_tuple() const;

  // get_node().locate() without the reference counting. The place is valid while the item is held.
  place locate() const {
    if (!is_node() || value_.extent_ == node::draft_index) return get_node().locate();
    return {static_cast<const tree&>(*value_.owner_), value_.extent_};
  }

 private:
  static constexpr auto node_tag = static_cast<atomic_type>(atomic_type_count);
  static constexpr auto tuple_tag = static_cast<atomic_type>(atomic_type_count + 1);

  item(atomic_type tag, ref<const ref_counted> owner, node_index index) : value_(tag) {
    value_.extent_ = index;
    value_.owner_ = std::move(owner);
  }

  [[noreturn]] static void throw_not_a(const char* expected);

  atomic_value value_;
};

static_assert(sizeof(item) == 24);
static_assert(std::is_nothrow_move_constructible_v<item>);

}  // namespace korvu

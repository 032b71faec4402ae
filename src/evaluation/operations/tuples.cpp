// The operations of an ordered FLWR expression. Tuples are items, so a tuple stream passes through
// for, let and if like any other sequence.
#include <algorithm>
#include <numeric>

#include "datamodel/equality.hpp"
#include "datamodel/tuple.hpp"
#include "evaluation/operations/plain.hpp"

namespace korvu::plain {
namespace {

// Requires keys of one type. A NaN precedes every other number. QNames have no order, and count as
// ties.
bool key_precedes(const sequence& a, const sequence& b, emptysortkind empty_order) {
  if (a.empty() || b.empty()) {
    return a.empty() != b.empty() && a.empty() == (empty_order == emptysortkind::empty_least);
  }
  const std::partial_ordering order = datamodel::item_order(a[0], b[0]);
  if (order != std::partial_ordering::unordered) return order < 0;
  return datamodel::is_nan(a[0]) && !datamodel::is_nan(b[0]);
}

// Any sort must compare some two keys that do not go together, so it may as well fail first.
void require_comparable(const std::vector<sequence>& keys) {
  const item* first = nullptr;
  for (const sequence& key : keys) {
    const item* value = datamodel::extract_optional_item(key);
    if (!first) {
      first = value;
    } else if (value) {
      datamodel::item_compare(*first, *value);
    }
  }
}

class tuple_sort final : public operation {
 public:
  tuple_sort(linker& state, const CSort& sort)
      : input_(state.link(sort.input)),
        key_(state.link_with(sort.variable, sort.key)),
        descending_(sort.direction == sortkind::descending),
        empty_order_(sort.empty_order) {}

  void append_to(frame variables, sequence& out) const override {
    const evaluated tuples(input_, variables);
    // Without two tuples to compare, no key is evaluated and none can fail.
    if (tuples->size() < 2) return out.append(*tuples);
    for (const std::uint32_t index : order_of(keys_of(*tuples, variables))) {
      out.push_back((*tuples)[index]);
    }
  }

 private:
  std::vector<sequence> keys_of(const sequence& tuples, frame variables) const {
    std::vector<sequence> keys;
    keys.reserve(tuples.size());
    loop_variable current(variables, key_.variable);
    for (const item& next : tuples) {
      current.set(next);
      key_.body.append_to(variables, keys.emplace_back());
    }
    require_comparable(keys);
    return keys;
  }

  std::vector<std::uint32_t> order_of(const std::vector<sequence>& keys) const {
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (descending_) std::swap(a, b);
      return key_precedes(keys[a], keys[b], empty_order_);
    });
    return order;
  }

  operand input_;
  linker::binder key_;
  bool descending_;
  emptysortkind empty_order_;
};

class field_access {
 public:
  field_access(operand record, uqname name) : record_(std::move(record)), name_(std::move(name)) {}

  const sequence& operator()(frame variables, sequence& scratch) const {
    const tuple& record = record_.view(variables, scratch).single().get_tuple();
    if (record.shape() != shape_) find_in(record);
    return record.values()[index_];
  }

 private:
  void find_in(const tuple& record) const {
    const sequence* field = record.find(name_);
    if (!field) throw_variable_not_found(name_);
    shape_ = record.shape();
    index_ = field - record.values().data();
  }

  operand record_;
  uqname name_;
  // Where the field was found last. All the tuples of a stream have one shape. The access holds
  // that shape, whose names never change, so that no shape made later can take its address while
  // the index is remembered for it.
  mutable tuple_shape shape_;
  mutable std::size_t index_ = 0;
};

}  // namespace

operand link(linker& state, const cexpr_ptr&, const CTuple& record) {
  // The tuple without fields stands for a binding that the where clause rejects.
  if (record.fields.empty()) return constant({});
  std::vector<uqname> names;
  std::vector<operand> fields;
  for (const tuple_field& field : record.fields) {
    names.push_back(field.name);
    fields.push_back(state.link(field.value));
  }
  return make_action([shape = datamodel::make_tuple_shape(std::move(names)),
                      fields = std::move(fields)](frame variables, sequence& out) {
    std::vector<sequence> values(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i].append_to(variables, values[i]);
    out.push_back(datamodel::create_tuple(shape, std::move(values)));
  });
}

operand link(linker& state, const cexpr_ptr&, const CTupleField& access) {
  return make_view(field_access(state.link(access.tuple), access.field));
}

operand link(linker& state, const cexpr_ptr& node, const CForTuple& loop) {
  return link(state, node, CFor{std::nullopt, loop.variable, std::nullopt, loop.input, loop.body});
}

operand link(linker& state, const cexpr_ptr&, const CSort& sort) {
  return make_operand<tuple_sort>(state, sort);
}

}  // namespace korvu::plain

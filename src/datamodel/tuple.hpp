// The tuples of ordered FLWR expressions. A tuple stream is a sequence whose items are tuples.
#pragma once

#include <span>
#include <vector>

#include "datamodel/sequence.hpp"

namespace korvu {

// The names of a tuple's fields, which all the tuples of one expression share.
using tuple_shape = ref<const boxed<std::vector<uqname>>>;

class tuple : public ref_counted {
 public:
  // One value for each name.
  tuple(tuple_shape shape, std::vector<sequence> values)
      : shape_(std::move(shape)), values_(std::move(values)) {}

  const tuple_shape& shape() const { return shape_; }
  const std::vector<uqname>& names() const { return shape_->value; }
  const std::vector<sequence>& values() const { return values_; }

  // The first field of that name, or null.
  const sequence* find(const uqname& name) const;
  // As find, but a missing field is a Datamodel error.
  const sequence& access(const uqname& name) const;

 private:
  tuple_shape shape_;
  std::vector<sequence> values_;
};

namespace datamodel {

tuple_shape make_tuple_shape(std::vector<uqname> names);
item create_tuple(tuple_shape shape, std::vector<sequence> values);

// Joins two values or two tuple streams, leaving out tuples without fields. The empty sequence goes
// with either; any other mix is an Internal_Error.
void concat_extended_values(sequence& joined, const sequence& more);

}  // namespace datamodel
}  // namespace korvu

/*
 * Finds tuple fields by a linear search through the shared names, whose positions match those of
 * the values, and creates and joins tuples.
 */
#include "datamodel/tuple.hpp"

#include <algorithm>
#include <utility>

#include "foundations/error.hpp"

namespace korvu {

// The pointer leads into this tuple's own values, so it must not outlive the tuple.
const sequence* tuple::find(const uqname& name) const {
  const auto found = std::find(names().begin(), names().end(), name);
  return found == names().end() ? nullptr : &values_[found - names().begin()];
}

const sequence& tuple::access(const uqname& name) const {
  if (const sequence* value = find(name)) return *value;
  throw error::query(error::Datamodel, "Tuple component " + namespaces::string_of_uqname(name) +
                                           " not found in tuple");
}

namespace datamodel {

tuple_shape make_tuple_shape(std::vector<uqname> names) {
  return make_ref<boxed<std::vector<uqname>>>(std::move(names));
}

item create_tuple(tuple_shape shape, std::vector<sequence> values) {
  return item(*make_ref<tuple>(std::move(shape), std::move(values)));
}

// Only the first item of each side is examined, so each must already be all tuples or all values.
// A mix throws before `joined` is changed.
void concat_extended_values(sequence& joined, const sequence& more) {
  if (more.empty()) return;
  const bool is_stream = more.front().is_tuple();
  if (!joined.empty() && joined.front().is_tuple() != is_stream) {
    throw error::query(error::Internal_Error, "Converting a mix of tuples and values!");
  }
  if (!is_stream) return joined.append(more);
  for (const item& record : more) {
    // Filters only the incoming tuples; those already in `joined` stay as they are.
    if (!record.get_tuple().values().empty()) joined.push_back(record);
  }
}

}  // namespace datamodel
}  // namespace korvu

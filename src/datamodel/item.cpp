/*
 * Gives item its tuple access, which needs the full tuple type that the header only declares.
 */
#include "datamodel/item.hpp"

#include <string>

#include "datamodel/tuple.hpp"
#include "foundations/error.hpp"

namespace korvu {

// The item holds a counted reference to the record, not a copy.
item::item(const tuple& record) : item(tuple_tag, ref<const ref_counted>(&record), 0) {}

const tuple& item::get_tuple() const {
  if (!is_tuple()) throw_not_a("tuple");
  return static_cast<const tuple&>(*value_.owner_);
}

void item::throw_not_a(const char* expected) {
  throw error::query(error::Datamodel, std::string("Instance is not a ") + expected);
}

}  // namespace korvu

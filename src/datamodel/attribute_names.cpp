/*
 * Raises the Datamodel error, with the attribute's name, when add meets a repeat.
 */
#include "datamodel/attribute_names.hpp"

#include "foundations/error.hpp"

namespace korvu {

void attribute_names::throw_duplicate(rattr_symbol name) {
  throw error::query(error::Datamodel, "Duplicate attribute: " + name.prefix_string());
}

}  // namespace korvu

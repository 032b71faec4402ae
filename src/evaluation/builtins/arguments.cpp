#include "evaluation/builtins/arguments.hpp"

#include <string>

#include "foundations/error.hpp"

namespace korvu::bltin {

void throw_wrong_type(atomic_type expected) {
  const char* article = expected == AtomicInt || expected == AtomicInteger ? "an " : "a ";
  const std::string name(expected == AtomicAnyURI ? "URI" : datatypes::local_name_of(expected));
  throw error::query(error::Internal_Error, "Function parameter is not " + (article + name));
}

node require_node(const sequence& argument, const char* message) {
  if (argument.size() != 1 || !argument.front().is_node())
    throw error::query(error::Internal_Error, message);
  return argument.front().get_node();
}

void require_nodes(const sequence& argument) {
  for (const item& member : argument) {
    if (!member.is_node()) throw error::query(error::Datamodel, "Instance is not a node");
  }
}

}  // namespace korvu::bltin

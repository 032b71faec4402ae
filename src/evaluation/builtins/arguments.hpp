// Takes the arguments of a built-in function apart. Nothing is promoted here: an item of any other
// type than the one asked for is an Internal_Error.
#pragma once

#include <string_view>

#include "datamodel/sequence.hpp"

namespace korvu::bltin {

[[noreturn]] void throw_wrong_type(atomic_type expected);

template <atomic_type Type>
payload_of<Type> get(const item& argument) {
  if (!argument.is(Type)) [[unlikely]]
    throw_wrong_type(Type);
  return argument.get_atomic().get<Type>();
}

template <atomic_type Type>
payload_of<Type> get_single(const sequence& argument) {
  return get<Type>(argument.single());
}

// Throws an Internal_Error with the message unless the argument is exactly one node.
node require_node(const sequence& argument, const char* message);
// Throws a Datamodel error unless every item is a node.
void require_nodes(const sequence& argument);

// A single string of which the result may share a part.
class shared_string {
 public:
  explicit shared_string(const sequence& argument)
      : text(get_single<AtomicString>(argument)), value_(argument.front().get_atomic()) {}

  atomic_value share(std::string_view part) const { return value_.share_text(AtomicString, part); }
  const atomic_value& whole() const { return value_; }

  const std::string_view text;

 private:
  const atomic_value& value_;
};

}  // namespace korvu::bltin

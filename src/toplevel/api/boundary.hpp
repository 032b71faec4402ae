// What crosses between the engine and a host: items as objects, and failures as api::Error.
#pragma once

#include "datamodel/sequence.hpp"
#include "korvu/korvu.hpp"

namespace korvu::api {

// Throws Wrong_Args for a null pointer.
void require_object(const void* object);

template <typename T>
const T& required(const std::shared_ptr<const T>& object) {
  require_object(object.get());
  return *object;
}

item to_item(const ItemPtr& object);
sequence to_sequence(const Items& objects);
node to_node(const ItemPtr& object);

// Each throws Internal_Error for an item that no class stands for.
std::shared_ptr<const Atomic> to_object(const atomic_value& value);
std::shared_ptr<const Node> to_object(const node& value);
Items to_objects(const sequence& items);

// Throws the host's form of the exception that is being handled.
[[noreturn]] void rethrow_for_host();

// Every entry point runs its body through this, allocations included.
template <typename Body>
auto for_host(Body body) {
  try {
    return body();
  } catch (...) {
    rethrow_for_host();
  }
}

// A new object, made through for_host.
template <typename Class, typename... Arguments>
std::shared_ptr<const Class> new_object(const Arguments&... arguments) {
  return for_host([&] { return std::make_shared<const Class>(arguments...); });
}

}  // namespace korvu::api

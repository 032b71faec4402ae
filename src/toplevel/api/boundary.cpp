/*
 * Turns host objects into engine items, engine items into host objects, and engine exceptions into
 * those a host may see. Objects enter through to_item, to_node and to_sequence, which refuse null
 * pointers. Results leave through to_object and to_objects, which choose a class by type or kind
 * and wrap a copy of the value. These conversions throw engine errors themselves, so an entry
 * point has to call them inside for_host, whose handler passes control to rethrow_for_host.
 */
#include "toplevel/api/boundary.hpp"

#include <algorithm>

#include "evaluation/xerror.hpp"
#include "foundations/error.hpp"
#include "foundations/formatter.hpp"
#include "foundations/values/canonical_text.hpp"

namespace korvu::api {
namespace {

// The public kinds are the engine's, in the same order.
static_assert(static_cast<int>(ErrorKind::Xf_Error) == static_cast<int>(error::Xf_Error));
// rethrow_for_host casts one enumeration to the other by number. A kind inserted between these two
// in one enumeration alone shifts the later number and stops the build, but a swap between them
// does not, so reorder both together.
static_assert(static_cast<int>(ErrorKind::KeyRef_Error) == static_cast<int>(error::KeyRef_Error));

// Class needs a constructor that takes a shared handle. The copy gives the object a value that
// does not depend on the lifetime of the sequence it came from.
template <typename Class, typename Value>
std::shared_ptr<const Class> wrap(const Value& value) {
  return std::make_shared<const Class>(std::make_shared<const Value>(value));
}

// Null when no class stands for the value.
std::shared_ptr<const Atomic> wrap_atomic(const atomic_value& value) {
  switch (value.type()) {
    case AtomicString: return wrap<String>(value);
    case AtomicBoolean: return wrap<Boolean>(value);
    case AtomicDecimal: return wrap<Decimal>(value);
    case AtomicFloat: return wrap<Float>(value);
    case AtomicDouble: return wrap<Double>(value);
    case AtomicAnyURI: return wrap<AnyURI>(value);
    case AtomicQName: return wrap<QName>(value);
    case AtomicInteger: return wrap<Integer>(value);
    case AtomicInt: return wrap<Int>(value);
    case AtomicUntyped: return wrap<Untyped>(value);
    // The two callers treat null differently: to_object throws, while throw_raised falls back to a
    // string.
    default: return nullptr;
  }
}

// Printed without the formatter, which would need memory of its own.
constexpr const char* out_of_memory = "System_Error: Out of memory";

std::string printed_form(const std::exception_ptr& failure) {
  std::string text =
      print_to_string([&](formatter& out) { error::print_error_safe(out, failure); });
  // At most one line end is removed, so that the host gets a message and not a printed line.
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

// The payload is converted first, because the message comes from a second exception:
// downgrade_error throws an error::query for the same payload, and its printed form becomes the
// text of the RaisedError. An error raised without a payload gives an empty list.
[[noreturn]] void throw_raised(const xerror::xquery_error& raised) {
  Items payload;
  for (const item& given : raised.payload().value_or(sequence())) {
    ItemPtr object =
        given.is_node() ? ItemPtr(to_object(given.get_node())) : wrap_atomic(given.get_atomic());
    // An atomic type without a class is handed over as its text, since throwing here would replace
    // the error that the query raised. Only an atomic can arrive as null, because to_object throws
    // for a node it cannot wrap, so get_atomic fits the item.
    payload.push_back(object ? object
                             : xs_string(datatypes::serialize_atomic_value(given.get_atomic())));
  }
  try {
    xerror::downgrade_error(raised.payload());
  } catch (const error::query&) {
    throw RaisedError(printed_form(std::current_exception()), std::move(payload));
  }
}

}  // namespace

void require_object(const void* object) {
  if (!object) throw error::query(error::Wrong_Args, "Null object");
}

item to_item(const ItemPtr& object) {
  constexpr std::string_view node_kinds[] = {"element",  "attribute", "text",
                                             "document", "comment",   "processing-instruction"};
  // The words compared are those of item_kind, which writes "processing-instruction" with a hyphen
  // where node_kind in node_objects.cpp has a space. A kind outside the list is refused before
  // getNode is called.
  const std::string_view kind = required(object).item_kind();
  if (kind == "Atomic") return required(object->getAtomic());
  if (std::find(std::begin(node_kinds), std::end(node_kinds), kind) == std::end(node_kinds)) {
    throw error::query(error::Internal_Error, "Not a node or atomic");
  }
  return to_node(object);
}

// Order and duplicates are kept, and an empty list gives an empty sequence. A single null object
// fails the whole conversion.
sequence to_sequence(const Items& objects) {
  sequence items;
  for (const ItemPtr& object : objects) items.push_back(to_item(object));
  return items;
}

// The inner check is for the object and the outer one for the handle it returns. The node is
// copied out before that temporary handle is released.
node to_node(const ItemPtr& object) { return required(required(object).getNode()); }

std::shared_ptr<const Atomic> to_object(const atomic_value& value) {
  if (auto object = wrap_atomic(value)) return object;
  throw error::query(error::Internal_Error, "Atomic type not implemented\n");
}

std::shared_ptr<const Node> to_object(const node& value) {
  // There is no default label, so a compiler that checks switches can point out a kind added
  // later. Namespace nodes have no class and fall out to the throw.
  switch (value.kind()) {
    case DocumentNode: return wrap<Document>(value);
    case ElementNode: return wrap<Element>(value);
    case AttributeNode: return wrap<Attribute>(value);
    case TextNode: return wrap<Text>(value);
    case ProcessingInstructionNode: return wrap<ProcessingInstruction>(value);
    case CommentNode: return wrap<Comment>(value);
    case NamespaceNode: break;
  }
  throw error::query(error::Internal_Error, "Node not implemented\n");
}

Items to_objects(const sequence& items) {
  Items objects;
  objects.reserve(items.size());
  for (const item& each : items) {
    objects.push_back(each.is_node() ? ItemPtr(to_object(each.get_node()))
                                     : to_object(each.get_atomic()));
  }
  return objects;
}

// Must be called while an exception is being handled, because a bare throw with none in flight
// ends the program. An Error passes unchanged, which lets entry points nest. An exception that
// matches no clause leaves as it is.
void rethrow_for_host() {
  try {
    throw;
  } catch (const error::query& failure) {
    throw Error(static_cast<ErrorKind>(failure.kind()), printed_form(std::current_exception()));
  } catch (const error::system&) {
    throw Error(ErrorKind::System_Error, printed_form(std::current_exception()));
  } catch (const xerror::xquery_error& raised) {
    throw_raised(raised);
  } catch (const Error&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw Error(ErrorKind::System_Error, out_of_memory);
  } catch (const std::length_error&) {
    // A container asked to grow past its maximum size throws length_error instead of bad_alloc,
    // and the host is told the same for both.
    throw Error(ErrorKind::System_Error, out_of_memory);
  }
}

}  // namespace korvu::api

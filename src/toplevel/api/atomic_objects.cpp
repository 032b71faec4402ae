// The classes of atomic values.
#include "foundations/error.hpp"
#include "foundations/values/bounded_int.hpp"
#include "foundations/values/canonical_text.hpp"
#include "toplevel/api/boundary.hpp"

namespace korvu::api {
namespace {

// Every value is built through this, so that even a failure to allocate reaches the host as an
// Error.
template <atomic_type Type, typename Build>
AtomicHandle handle_of(Build build) {
  // build runs in here too, so an engine error thrown while the content is converted is translated
  // as well. It finishes before handle_of returns, which is why the constructors below can capture
  // their parameters by reference.
  return for_host(
      [&] { return std::make_shared<const atomic_value>(atomic_value::build<Type>(build())); });
}

// The type is tested before get, which asks for the QName alternative. The test belongs here
// because the handle constructor that wrap uses does not look at the type. The result refers into
// value, so the caller must hold the handle while reading it.
const rqname& name_in(const atomic_value& value) {
  if (value.type() != AtomicQName || value.get<AtomicQName>().name().uri.is_wildcard) {
    throw error::query(error::Internal_Error, "Not a QName");
  }
  return value.get<AtomicQName>().name();
}

}  // namespace

// A null handle is refused with Wrong_Args before any object exists, so string_value can
// dereference value_ without a test.
Atomic::Atomic(AtomicHandle value) : value_(std::move(value)) {
  for_host([&] { require_object(value_.get()); });
}

std::string Atomic::string_value() const {
  return for_host([&] { return datatypes::serialize_atomic_value(*value_); });
}

// to_node relies on this throw: an atomic passed where a node is needed fails here, before any
// handle is returned.
NodeHandle Atomic::getNode() const {
  return for_host([]() -> NodeHandle { throw error::query(error::Internal_Error, "Not a node"); });
}

QName::QName(std::string_view uri, std::string_view local_name)
    : Atomic(handle_of<AtomicQName>([&] {
        // The local name is taken as given. symbol_of in node_objects.cpp tests it when the QName
        // is to name an element or attribute.
        return anon_symbol::intern({namespace_uri(uri), std::string(local_name)});
      })) {}

std::string QName::uri() const {
  return for_host([&] { return name_in(*getAtomic()).uri.text; });
}

std::string QName::local_name() const {
  return for_host([&] { return name_in(*getAtomic()).local; });
}

String::String(std::string_view text) : Atomic(handle_of<AtomicString>([&] { return text; })) {}
Untyped::Untyped(std::string_view text) : Atomic(handle_of<AtomicUntyped>([&] { return text; })) {}
AnyURI::AnyURI(std::string_view text)
    : Atomic(handle_of<AtomicAnyURI>([&] { return any_uri::process_uri(text); })) {}
Boolean::Boolean(bool truth) : Atomic(handle_of<AtomicBoolean>([&] { return truth; })) {}
Int::Int(std::int64_t number)
    : Atomic(handle_of<AtomicInt>([&] { return bounded_int::checked(number); })) {}
Integer::Integer(std::int64_t number)
    : Atomic(handle_of<AtomicInteger>([&] { return integer(number); })) {}
// The parameter is an integer, so a host cannot give a fractional part this way: 3 can be passed,
// 3.5 cannot.
Decimal::Decimal(std::int64_t whole_number)
    : Atomic(handle_of<AtomicDecimal>([&] { return integer(whole_number); })) {}
Float::Float(double number) : Atomic(handle_of<AtomicFloat>([&] { return number; })) {}
Double::Double(double number) : Atomic(handle_of<AtomicDouble>([&] { return number; })) {}

// The constructor translates its own failures, and new_object adds the allocation of the object
// itself. An Error from the inner for_host passes through the outer one unchanged.
std::shared_ptr<const QName> xs_QName(std::string_view uri, std::string_view local_name) {
  return new_object<QName>(uri, local_name);
}
std::shared_ptr<const String> xs_string(std::string_view text) { return new_object<String>(text); }
std::shared_ptr<const Untyped> xs_untyped(std::string_view text) {
  return new_object<Untyped>(text);
}
std::shared_ptr<const AnyURI> xs_anyURI(std::string_view text) { return new_object<AnyURI>(text); }
std::shared_ptr<const Boolean> xs_boolean(bool truth) { return new_object<Boolean>(truth); }
std::shared_ptr<const Int> xs_int(std::int64_t number) { return new_object<Int>(number); }
std::shared_ptr<const Integer> xs_integer(std::int64_t number) {
  return new_object<Integer>(number);
}
std::shared_ptr<const Decimal> xs_decimal(std::int64_t whole_number) {
  return new_object<Decimal>(whole_number);
}
std::shared_ptr<const Float> xs_float(double number) { return new_object<Float>(number); }
std::shared_ptr<const Double> xs_double(double number) { return new_object<Double>(number); }

// The class of the result follows the type of the value, not the class of the object given. The
// value is copied into a new handle, and a type without a class ends in to_object's
// Internal_Error.
std::shared_ptr<const Atomic> get_atomicvalue(const ItemPtr& object) {
  return for_host([&] { return to_object(required(required(object).getAtomic())); });
}

std::shared_ptr<const String> get_xs_string(const ItemPtr& object) {
  return for_host([&] {
    AtomicHandle value = required(object).getAtomic();
    // The type must match exactly and nothing is converted: an object from xs_untyped is refused
    // even though it holds text.
    if (required(value).type() != AtomicString) {
      throw error::query(error::Internal_Error, "Item not a xs_string\n");
    }
    // The new object takes over this handle, so it shares the value with the object given instead
    // of copying it.
    return std::make_shared<const String>(std::move(value));
  });
}

}  // namespace korvu::api

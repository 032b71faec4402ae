// The classes of atomic values.
#include "foundations/error.hpp"
#include "foundations/values/bounded_int.hpp"
#include "foundations/values/canonical_text.hpp"
#include "toplevel/api/boundary.hpp"

namespace korvu::api {
namespace {

template <atomic_type Type>
AtomicHandle handle_of(payload_of<Type> payload) {
  return std::make_shared<const atomic_value>(atomic_value::build<Type>(std::move(payload)));
}

template <atomic_type Type>
AtomicHandle text_handle(std::string_view text) {
  return for_host([&] { return handle_of<Type>(text); });
}

const rqname& name_in(const atomic_value& value) {
  if (value.type() != AtomicQName || value.get<AtomicQName>().name().uri.is_wildcard) {
    throw error::query(error::Internal_Error, "Not a QName");
  }
  return value.get<AtomicQName>().name();
}

}  // namespace

Atomic::Atomic(AtomicHandle value) : value_(std::move(value)) {
  for_host([&] { require_object(value_.get()); });
}

std::string Atomic::string_value() const { return datatypes::serialize_atomic_value(*value_); }

NodeHandle Atomic::getNode() const {
  return for_host([]() -> NodeHandle { throw error::query(error::Internal_Error, "Not a node"); });
}

QName::QName(std::string_view uri, std::string_view local_name)
    : Atomic(handle_of<AtomicQName>(
          anon_symbol::intern({namespace_uri(uri), std::string(local_name)}))) {}

std::string QName::uri() const {
  return for_host([&] { return name_in(*getAtomic()).uri.text; });
}

std::string QName::local_name() const {
  return for_host([&] { return name_in(*getAtomic()).local; });
}

String::String(std::string_view text) : Atomic(text_handle<AtomicString>(text)) {}
Untyped::Untyped(std::string_view text) : Atomic(text_handle<AtomicUntyped>(text)) {}
AnyURI::AnyURI(std::string_view text)
    : Atomic(for_host([&] { return handle_of<AtomicAnyURI>(any_uri::process_uri(text)); })) {}
Boolean::Boolean(bool truth) : Atomic(handle_of<AtomicBoolean>(truth)) {}
Int::Int(std::int64_t number)
    : Atomic(for_host([&] { return handle_of<AtomicInt>(bounded_int::checked(number)); })) {}
Integer::Integer(std::int64_t number) : Atomic(handle_of<AtomicInteger>(number)) {}
Decimal::Decimal(std::int64_t whole_number)
    : Atomic(handle_of<AtomicDecimal>(integer(whole_number))) {}
Float::Float(double number) : Atomic(handle_of<AtomicFloat>(number)) {}
Double::Double(double number) : Atomic(handle_of<AtomicDouble>(number)) {}

std::shared_ptr<const QName> xs_QName(std::string_view uri, std::string_view local_name) {
  return std::make_shared<const QName>(uri, local_name);
}
std::shared_ptr<const String> xs_string(std::string_view text) {
  return std::make_shared<const String>(text);
}
std::shared_ptr<const Untyped> xs_untyped(std::string_view text) {
  return std::make_shared<const Untyped>(text);
}
std::shared_ptr<const AnyURI> xs_anyURI(std::string_view text) {
  return std::make_shared<const AnyURI>(text);
}
std::shared_ptr<const Boolean> xs_boolean(bool truth) {
  return std::make_shared<const Boolean>(truth);
}
std::shared_ptr<const Int> xs_int(std::int64_t number) {
  return std::make_shared<const Int>(number);
}
std::shared_ptr<const Integer> xs_integer(std::int64_t number) {
  return std::make_shared<const Integer>(number);
}
std::shared_ptr<const Decimal> xs_decimal(std::int64_t whole_number) {
  return std::make_shared<const Decimal>(whole_number);
}
std::shared_ptr<const Float> xs_float(double number) {
  return std::make_shared<const Float>(number);
}
std::shared_ptr<const Double> xs_double(double number) {
  return std::make_shared<const Double>(number);
}

std::shared_ptr<const Atomic> get_atomicvalue(const ItemPtr& object) {
  return for_host([&] { return to_object(required(required(object).getAtomic())); });
}

std::shared_ptr<const String> get_xs_string(const ItemPtr& object) {
  return for_host([&] {
    AtomicHandle value = required(object).getAtomic();
    if (required(value).type() != AtomicString) {
      throw error::query(error::Internal_Error, "Item not a xs_string\n");
    }
    return std::make_shared<const String>(std::move(value));
  });
}

}  // namespace korvu::api

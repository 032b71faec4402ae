/*
 * Compares and hashes atomic values by switching on their type and handing the typed payloads on.
 * The ordering gives the result that both equality of non-textual values and the three-way
 * function are drawn from. The hash follows equality, so a change to what counts as equal has to
 * be carried over to it.
 */
#include "foundations/values/comparisons.hpp"

#include "foundations/error.hpp"
#include "foundations/hashing.hpp"
#include "foundations/values/canonical_text.hpp"

namespace korvu {
namespace {

template <atomic_type Type>
std::partial_ordering compare_as(const atomic_value& a, const atomic_value& b) {
  return a.get<Type>() <=> b.get<Type>();
}

}  // namespace

std::partial_ordering operator<=>(const atomic_value& a, const atomic_value& b) {
  // This check has to come first: the switch reads both payloads as the type of `a`.
  if (a.type() != b.type()) return std::partial_ordering::unordered;
  switch (a.type()) {
    case AtomicBoolean: return compare_as<AtomicBoolean>(a, b);
    case AtomicInt: return compare_as<AtomicInt>(a, b);
    case AtomicInteger: return compare_as<AtomicInteger>(a, b);
    case AtomicDecimal: return compare_as<AtomicDecimal>(a, b);
    case AtomicFloat: return compare_as<AtomicFloat>(a, b);
    case AtomicDouble: return compare_as<AtomicDouble>(a, b);
    case AtomicDateTime: return compare_as<AtomicDateTime>(a, b);
    case AtomicAnyURI: return compare_as<AtomicAnyURI>(a, b);
    case AtomicQName:
      // QNames can be told apart but have no order, so a difference is reported as unordered, not
      // as less or greater.
      return a.get<AtomicQName>() == b.get<AtomicQName>() ? std::partial_ordering::equivalent
                                                          : std::partial_ordering::unordered;
    default: return a.text() <=> b.text();
  }
}

bool operator==(const atomic_value& a, const atomic_value& b) {
  if (datatypes::is_textual(a.type())) return a.type() == b.type() && a.text() == b.text();
  // An unordered pair is not equal, so a NaN differs even from itself.
  return std::is_eq(a <=> b);
}

int datatypes::atomic_value_compare(const atomic_value& a, const atomic_value& b) {
  if (a.type() != b.type())
    throw error::query(error::Parameter_Mismatch, "Comparison between two incompatible values");
  const std::partial_ordering order = a <=> b;
  // An unordered pair is neither equal nor greater, so two different QNames give -1 whichever
  // comes first.
  if (std::is_eq(order)) return 0;
  return std::is_gt(order) ? 1 : -1;
}

}  // namespace korvu

std::size_t std::hash<korvu::atomic_value>::operator()(const korvu::atomic_value& value) const {
  using namespace korvu;
  switch (value.type()) {
    case AtomicBoolean: return hash_of(value.get<AtomicBoolean>());
    case AtomicInt: return hash_of(value.get<AtomicInt>());
    // An integer hashes as the decimal of the same value, which covers the small and the big form
    // alike.
    case AtomicInteger: return decimal(value.get<AtomicInteger>()).hash();
    case AtomicDecimal: return value.get<AtomicDecimal>().hash();
    case AtomicFloat: return hash_of(value.get<AtomicFloat>());
    case AtomicDouble: return hash_of(value.get<AtomicDouble>());
    // The text is made from fields that equality compares. Different values may share a text once
    // the seconds are rounded to twelve digits, which a hash permits.
    case AtomicDateTime: return hash_of(datatypes::serialize_atomic_value(value));
    case AtomicAnyURI: return hash_of(value.get<AtomicAnyURI>().text());
    case AtomicQName: return hash_of(value.get<AtomicQName>());
    default: return hash_of(value.text());
  }
}

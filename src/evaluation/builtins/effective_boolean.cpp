#include "evaluation/builtins/effective_boolean.hpp"

#include <cmath>

namespace korvu::bltin {

bool effective_boolean_value(const atomic_value& value) {
  switch (value.type()) {
    case AtomicBoolean: return value.get<AtomicBoolean>();
    case AtomicString: return !value.text().empty();
    case AtomicInt: return value.get<AtomicInt>() != 0;
    case AtomicInteger: return value.get<AtomicInteger>() != 0;
    case AtomicDecimal: return value.get<AtomicDecimal>() != decimal();
    case AtomicFloat: return std::abs(value.get<AtomicFloat>()) > 0;
    case AtomicDouble: return std::abs(value.get<AtomicDouble>()) > 0;
    default: return true;
  }
}

}  // namespace korvu::bltin

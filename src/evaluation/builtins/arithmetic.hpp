// Arithmetic and comparison on the payloads of one atomic type. The registered operators and the
// evaluator's fast paths both compute with these, so they cannot disagree.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundations/values/atomic_value.hpp"
#include "foundations/values/bounded_int.hpp"

namespace korvu::arithmetic {

enum class operation : std::uint8_t { add, subtract, multiply, divide, mod };
enum class comparison : std::uint8_t { equal, nequal, lt, gt, le, ge };

inline std::int32_t apply(operation which, std::int32_t a, std::int32_t b) {
  switch (which) {
    case operation::add: return bounded_int::add(a, b);
    case operation::subtract: return bounded_int::subtract(a, b);
    case operation::multiply: return bounded_int::multiply(a, b);
    case operation::divide: return bounded_int::divide(a, b);
    case operation::mod: break;
  }
  return bounded_int::modulo(a, b);
}

// For integer, decimal and double.
template <typename Number>
Number apply(operation which, const Number& a, const Number& b) {
  switch (which) {
    case operation::add: return a + b;
    case operation::subtract: return a - b;
    case operation::multiply: return a * b;
    case operation::divide: return a / b;
    case operation::mod: break;
  }
  if constexpr (std::is_floating_point_v<Number>) {
    return std::fmod(a, b);
  } else {
    return a % b;
  }
}

inline std::int32_t negate(std::int32_t a) { return bounded_int::negate(a); }

template <typename Number>
Number negate(const Number& a) {
  return -a;
}

// Halves go up. Adding 0.5 first would itself round, and lift some numbers just below a half.
inline double round(double number) {
  const double below = std::floor(number);
  return below + (number - below >= 0.5 ? 1 : 0);
}

// For any payload, texts included. With a NaN only nequal holds.
template <typename Payload>
bool compare(comparison which, const Payload& a, const Payload& b) {
  switch (which) {
    case comparison::equal: return a == b;
    case comparison::nequal: return a != b;
    case comparison::lt: return a < b;
    case comparison::gt: return a > b;
    case comparison::le: return a <= b;
    case comparison::ge: break;
  }
  return a >= b;
}

}  // namespace korvu::arithmetic

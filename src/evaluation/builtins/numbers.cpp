// The arithmetic operators of the five numeric types, and rounding. An empty operand gives an empty
// result.
#include <cmath>

#include "evaluation/builtins/arithmetic.hpp"
#include "evaluation/builtins/family.hpp"

namespace korvu::bltin {
namespace {

using arithmetic::operation;

template <atomic_type Type, operation Which>
void binary(const sequence& left, const sequence& right, sequence& result) {
  if (left.empty() || right.empty()) return;
  const auto second = get_single<Type>(right);
  result.push_back(item::of<Type>(arithmetic::apply(Which, get_single<Type>(left), second)));
}

template <atomic_type Type>
void unary_minus(const sequence& operand, sequence& result) {
  if (operand.empty()) return;
  result.push_back(item::of<Type>(arithmetic::negate(get_single<Type>(operand))));
}

const sequence& unary_plus(const sequence& operand) { return operand; }

double floor(double number) { return std::floor(number); }

double ceiling(double number) { return std::ceil(number); }

template <atomic_type Type>
constexpr std::array operators = {
    define<binary<Type, operation::add>>(op_uri, "*-add", Type),
    define<binary<Type, operation::subtract>>(op_uri, "*-subtract", Type),
    define<binary<Type, operation::multiply>>(op_uri, "*-multiply", Type),
    define<binary<Type, operation::divide>>(op_uri, "*-divide", Type),
    define<binary<Type, operation::mod>>(op_uri, "*-mod", Type),
    define<unary_plus>(op_uri, "*-unary-plus", Type),
    define<unary_minus<Type>>(op_uri, "*-unary-minus", Type),
};

constexpr std::array rounding = {
    define<floor>(fn_uri, "floor"),
    define<ceiling>(fn_uri, "ceiling"),
    define<arithmetic::round>(fn_uri, "round"),
};

constexpr auto table =
    joined(operators<AtomicInt>, operators<AtomicInteger>, operators<AtomicDecimal>,
           operators<AtomicFloat>, operators<AtomicDouble>, rounding);

}  // namespace

family number_functions() { return table; }

}  // namespace korvu::bltin

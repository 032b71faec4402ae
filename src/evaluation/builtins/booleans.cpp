// The truth values and the logical operators, whose operands arrive already evaluated.
#include "evaluation/builtins/effective_boolean.hpp"
#include "evaluation/builtins/family.hpp"

namespace korvu::bltin {
namespace {

template <bool Value>
bool constant() {
  return Value;
}

bool boolean(const sequence& items) { return effective_boolean_value(items); }
bool negation(const sequence& operand) {
  return operand.empty() || !get_single<AtomicBoolean>(operand);
}
bool disjunction(bool left, bool right) { return left || right; }
bool conjunction(bool left, bool right) { return left && right; }

constexpr std::array table = {
    define<constant<true>>(fn_uri, "true"), define<constant<false>>(fn_uri, "false"),
    define<boolean>(fn_uri, "boolean"),     define<negation>(fn_uri, "not"),
    define<disjunction>(op_uri, "or"),      define<conjunction>(op_uri, "and"),
};

}  // namespace

family boolean_functions() { return table; }

}  // namespace korvu::bltin

// The comparison operators of each type that has them, and the generic ones.
#include "datamodel/equality.hpp"
#include "evaluation/builtins/arithmetic.hpp"
#include "evaluation/builtins/family.hpp"

namespace korvu::bltin {
namespace {

using arithmetic::comparison;

template <atomic_type Type, comparison Which>
bool typed(const sequence& left, const sequence& right) {
  const payload_of<Type> first = get_single<Type>(left);
  return arithmetic::compare(Which, first, get_single<Type>(right));
}

// Once the overloads are installed, every call of these goes to a typed variant instead.
template <comparison Which>
std::optional<bool> generic(const sequence& left, const sequence& right) {
  if (left.empty() || right.empty()) return std::nullopt;
  if (Which == comparison::equal || Which == comparison::nequal)
    return datamodel::value_eq(left, right) == (Which == comparison::equal);
  const std::partial_ordering order = datamodel::item_order(left.single(), right.single());
  if (order == std::partial_ordering::unordered) return false;
  return arithmetic::compare(Which, std::is_gt(order), std::is_lt(order));
}

template <atomic_type Type>
constexpr std::array equality = {
    define<typed<Type, comparison::equal>>(op_uri, "*-equal", Type),
    define<typed<Type, comparison::nequal>>(op_uri, "*-nequal", Type),
};

template <atomic_type Type>
constexpr std::array order = {
    define<typed<Type, comparison::lt>>(op_uri, "*-lt", Type),
    define<typed<Type, comparison::gt>>(op_uri, "*-gt", Type),
    define<typed<Type, comparison::le>>(op_uri, "*-le", Type),
    define<typed<Type, comparison::ge>>(op_uri, "*-ge", Type),
};

template <atomic_type... Types>
constexpr auto equality_and_order = joined(equality<Types>..., order<Types>...);

constexpr std::array generics = {
    define<generic<comparison::equal>>(op_uri, "equal"),
    define<generic<comparison::nequal>>(op_uri, "nequal"),
    define<generic<comparison::lt>>(op_uri, "lt"),
    define<generic<comparison::gt>>(op_uri, "gt"),
    define<generic<comparison::le>>(op_uri, "le"),
    define<generic<comparison::ge>>(op_uri, "ge"),
};

constexpr auto table =
    joined(equality_and_order<AtomicInt, AtomicInteger, AtomicDecimal, AtomicFloat, AtomicDouble,
                              AtomicString, AtomicBoolean>,
           equality<AtomicQName>, equality<AtomicAnyURI>, generics);

}  // namespace

family comparison_functions() { return table; }

}  // namespace korvu::bltin

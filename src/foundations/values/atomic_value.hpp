// An atomic value in 24 bytes: a type, a small payload, and the owner of any storage behind it.
//
// Numbers and booleans that fit the payload own nothing. A text is a view plus the object that
// keeps its bytes alive, which is either a string of its own or the document that it came from.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "foundations/function_ref.hpp"
#include "foundations/ref.hpp"
#include "foundations/values/any_uri.hpp"
#include "foundations/values/atomic_type.hpp"
#include "foundations/values/date_time.hpp"
#include "foundations/values/decimal.hpp"

namespace korvu {

// clang-format off
template <atomic_type> struct atomic_payload { using type = std::string_view; };
template <> struct atomic_payload<AtomicBoolean> { using type = bool; };
template <> struct atomic_payload<AtomicDecimal> { using type = decimal; };
template <> struct atomic_payload<AtomicFloat> { using type = double; };
template <> struct atomic_payload<AtomicDouble> { using type = double; };
template <> struct atomic_payload<AtomicDateTime> { using type = const datetime&; };
template <> struct atomic_payload<AtomicAnyURI> { using type = const any_uri&; };
template <> struct atomic_payload<AtomicQName> { using type = anon_symbol; };
template <> struct atomic_payload<AtomicInteger> { using type = integer; };
template <> struct atomic_payload<AtomicInt> { using type = std::int32_t; };
// clang-format on

// What values of the type are built from and read as.
template <atomic_type Type>
using payload_of = typename atomic_payload<Type>::type;

class atomic_value {
 public:
  // The empty string.
  atomic_value() = default;

  // atomic_value::build<AtomicInt>(7). A text is copied.
  template <atomic_type Type>
  static atomic_value build(payload_of<Type> payload);

  // For the textual types, when the type is known only at run time.
  static atomic_value copy_text(atomic_type type, std::string_view text);
  // A text of `size` bytes, all of which `fill` writes in place.
  static atomic_value write_text(atomic_type type, std::size_t size,
                                 function_ref<void(char*)> fill);
  // Shares bytes that `owner` keeps alive and unchanged.
  static atomic_value borrow_text(atomic_type type, std::string_view text,
                                  ref<const ref_counted> owner) {
    atomic_value value(type);
    value.characters_ = text.data();
    value.extent_ = static_cast<std::uint32_t>(text.size());
    value.owner_ = std::move(owner);
    return value;
  }
  // `before`, this text and `after`, of the same type. It may share this text's bytes, and write
  // `before` and `after` next to them in place where nothing uses the bytes there.
  atomic_value extend_text(std::string_view before, std::string_view after) const;
  // A value of the textual `type` that shares `part`, a piece of this value's text.
  atomic_value share_text(atomic_type type, std::string_view part) const {
    return borrow_text(type, part, owner_);
  }

  atomic_type type() const { return type_; }

  // Throws a Datamodel error for a value of another type.
  template <atomic_type Type>
  payload_of<Type> get() const;

  // Requires a textual type.
  std::string_view text() const { return {characters_, extent_}; }

 private:
  friend class item;

  explicit atomic_value(atomic_type type) : type_(type) {}
  [[noreturn]] static void throw_not_a(atomic_type expected);

  // An item keeps a node or a tuple in these same fields, under a tag beyond the atomic types.
  atomic_type type_ = AtomicString;
  std::uint32_t extent_ = 0;  // the length of a text; the denominator of a decimal
  union {
    const char* characters_ = "";
    std::int64_t whole_;
    double real_;
  };
  ref<const ref_counted> owner_;
};

static_assert(sizeof(atomic_value) == 24);

template <atomic_type Type>
atomic_value atomic_value::build(payload_of<Type> payload) {
  if constexpr (datatypes::is_textual(Type)) {
    return copy_text(Type, payload);
  } else {
    atomic_value value(Type);
    if constexpr (Type == AtomicBoolean || Type == AtomicInt) {
      value.whole_ = payload;
    } else if constexpr (Type == AtomicFloat || Type == AtomicDouble) {
      value.real_ = payload;
    } else if constexpr (Type == AtomicQName) {
      value.whole_ = payload.id;
    } else if constexpr (Type == AtomicInteger) {
      value.whole_ = payload.small_;
      value.owner_ = std::move(payload.big_);
    } else if constexpr (Type == AtomicDecimal) {
      value.whole_ = payload.numerator_;
      value.extent_ = payload.denominator_;
      value.owner_ = std::move(payload.big_);
    } else {
      value.owner_ = make_ref<boxed<std::remove_cvref_t<payload_of<Type>>>>(payload);
    }
    return value;
  }
}

template <atomic_type Type>
payload_of<Type> atomic_value::get() const {
  if (type_ != Type) throw_not_a(Type);
  if constexpr (datatypes::is_textual(Type)) {
    return text();
  } else if constexpr (Type == AtomicBoolean || Type == AtomicInt) {
    return static_cast<payload_of<Type>>(whole_);
  } else if constexpr (Type == AtomicFloat || Type == AtomicDouble) {
    return real_;
  } else if constexpr (Type == AtomicQName) {
    return {static_cast<std::uint32_t>(whole_)};
  } else if constexpr (Type == AtomicInteger) {
    integer number(whole_);
    number.big_ = owner_;
    return number;
  } else if constexpr (Type == AtomicDecimal) {
    decimal number;
    number.numerator_ = whole_;
    number.denominator_ = extent_;
    number.big_ = owner_;
    return number;
  } else {
    return static_cast<const boxed<std::remove_cvref_t<payload_of<Type>>>&>(*owner_).value;
  }
}

}  // namespace korvu

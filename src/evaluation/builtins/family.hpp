// How a plain C++ function becomes a built-in. Each file of this folder ends with the table of its
// family:
//
//     bool contains(std::string_view text, std::string_view searched) { ... }
//     constexpr std::array table = {define<contains>(fn_uri, "contains"), ...};
//
// The parameter types say what each argument must be and give the arity (see `convert`), and
// whatever the function returns is appended to the result (see `give`).
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <type_traits>

#include "evaluation/builtins/arguments.hpp"
#include "evaluation/builtins/registry.hpp"

namespace korvu::bltin {

using namespaces::fn_uri;
using namespaces::kvu_uri;
using namespaces::op_uri;

struct entry {
  std::string_view uri;
  std::string_view local;  // a star stands for the name of `type`
  atomic_type type = AtomicString;
  std::size_t arity = 0;
  bltin_function function = nullptr;
};

using family = std::span<const entry>;

family accessor_functions();
family number_functions();
family comparison_functions();
family string_functions();
family boolean_functions();
family name_functions();
family node_functions();
family sequence_functions();
family set_functions();
family aggregate_functions();
family document_functions();
family output_functions();

namespace detail {

[[noreturn]] void throw_wrong_argument_count();

struct call {
  const call_context& context;
  const sequence* next_argument;
  sequence& result;
};

// A function may also ask for the context, and for the result to append to.
template <typename Parameter>
constexpr bool is_argument =
    !std::is_same_v<Parameter, const call_context&> && !std::is_same_v<Parameter, sequence&>;

template <typename Parameter>
Parameter convert(const sequence& argument) {
  if constexpr (std::is_same_v<Parameter, bool>) {
    return get_single<AtomicBoolean>(argument);
  } else if constexpr (std::is_same_v<Parameter, std::int32_t>) {
    return get_single<AtomicInt>(argument);
  } else if constexpr (std::is_same_v<Parameter, double>) {
    return get_single<AtomicDouble>(argument);
  } else if constexpr (std::is_same_v<Parameter, std::string_view>) {
    return get_single<AtomicString>(argument);
  } else if constexpr (std::is_same_v<Parameter, anon_symbol>) {
    return get_single<AtomicQName>(argument);
  } else if constexpr (std::is_same_v<Parameter, const any_uri&>) {
    return get_single<AtomicAnyURI>(argument);
  } else if constexpr (std::is_same_v<Parameter, shared_string>) {
    return shared_string(argument);
  } else {
    return argument;
  }
}

template <typename Parameter>
Parameter take(call& current) {
  if constexpr (is_argument<Parameter>) {
    return convert<Parameter>(*current.next_argument++);
  } else if constexpr (std::is_same_v<Parameter, sequence&>) {
    return current.result;
  } else {
    return current.context;
  }
}

template <typename Value>
void give(Value value, sequence& result) {
  if constexpr (std::is_same_v<Value, bool>) {
    result.push_back(item::of<AtomicBoolean>(value));
  } else if constexpr (std::is_same_v<Value, std::int32_t>) {
    result.push_back(item::of<AtomicInt>(value));
  } else if constexpr (std::is_same_v<Value, double>) {
    result.push_back(item::of<AtomicDouble>(value));
  } else if constexpr (std::is_same_v<Value, std::string>) {
    result.push_back(item::of<AtomicString>(value));
  } else if constexpr (std::is_same_v<Value, anon_symbol>) {
    result.push_back(item::of<AtomicQName>(value));
  } else if constexpr (std::is_same_v<Value, any_uri>) {
    result.push_back(item::of<AtomicAnyURI>(value));
  } else if constexpr (std::is_convertible_v<Value, item>) {
    result.push_back(std::move(value));
  } else {
    result.append(value);
  }
}

template <typename Value>
void give(std::optional<Value> value, sequence& result) {
  if (value) give(std::move(*value), result);
}

template <auto Function>
struct adapter;

template <typename Result, typename... Parameters, Result (*Function)(Parameters...)>
struct adapter<Function> {
  static constexpr std::size_t arity = (0 + ... + is_argument<Parameters>);

  static void run(const call_context& context, std::span<const sequence> arguments,
                  sequence& result) {
    if (arguments.size() != arity) throw_wrong_argument_count();
    [[maybe_unused]] call current{context, arguments.data(), result};
    // The braces make the conversions happen from the first to the last.
    const std::tuple<Parameters...> values{take<Parameters>(current)...};
    if constexpr (std::is_void_v<Result>) {
      std::apply(Function, values);
    } else {
      give(std::apply(Function, values), result);
    }
  }
};

}  // namespace detail

template <auto Function>
constexpr entry define(std::string_view uri, std::string_view local,
                       atomic_type type = AtomicString) {
  return {uri, local, type, detail::adapter<Function>::arity, detail::adapter<Function>::run};
}

template <std::size_t... Sizes>
constexpr auto joined(const std::array<entry, Sizes>&... tables) {
  std::array<entry, (Sizes + ...)> all{};
  entry* end = all.data();
  ((end = std::copy(tables.begin(), tables.end(), end)), ...);
  return all;
}

}  // namespace korvu::bltin

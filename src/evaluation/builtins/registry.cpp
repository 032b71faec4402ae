/*
 * Finds the code of a built-in function by name and arity, and names the typed variants of the
 * generic ones. A lookup walks the tables that the families return and matches each entry's
 * pattern, in which a star gives way to the name of the entry's type. The generic functions have
 * their own table. The names made from it by variant_name have the form that a lookup matches, so
 * both sides must spell their patterns alike.
 */
#include "evaluation/builtins/registry.hpp"

#include <string>

#include "evaluation/builtins/family.hpp"
#include "foundations/error.hpp"

namespace korvu::bltin {
namespace {

constexpr std::array families = {accessor_functions,  number_functions,   comparison_functions,
                                 string_functions,    boolean_functions,  name_functions,
                                 node_functions,      sequence_functions, set_functions,
                                 aggregate_functions, document_functions, output_functions};

// The overloads hold spans over these arrays, so the arrays must outlive them. Order matters:
// since calls try the last type first, AtomicInt comes before the wider number types.
constexpr std::array numeric = {AtomicDouble, AtomicFloat, AtomicDecimal, AtomicInteger, AtomicInt};
constexpr std::array integral = {AtomicInteger, AtomicInt};
constexpr std::array ordered = {AtomicDouble, AtomicFloat,  AtomicDecimal, AtomicInteger,
                                AtomicInt,    AtomicString, AtomicBoolean};
constexpr std::array comparable = {AtomicDouble,  AtomicFloat,  AtomicDecimal,
                                   AtomicInteger, AtomicInt,    AtomicString,
                                   AtomicQName,   AtomicAnyURI, AtomicBoolean};

// Two generic functions may share variants: numeric-divide and numeric-idivide have one pattern
// and differ only in the types they admit.
constexpr overload overloads[] = {
    {op_uri, "numeric-add", 2, "*-add", numeric},
    {op_uri, "numeric-subtract", 2, "*-subtract", numeric},
    {op_uri, "numeric-multiply", 2, "*-multiply", numeric},
    {op_uri, "numeric-divide", 2, "*-divide", numeric},
    {op_uri, "numeric-mod", 2, "*-mod", numeric},
    {op_uri, "numeric-unary-plus", 1, "*-unary-plus", numeric},
    {op_uri, "numeric-unary-minus", 1, "*-unary-minus", numeric},
    {op_uri, "numeric-idivide", 2, "*-divide", integral},
    {op_uri, "equal", 2, "*-equal", comparable},
    {op_uri, "nequal", 2, "*-nequal", comparable},
    {op_uri, "lt", 2, "*-lt", ordered},
    {op_uri, "gt", 2, "*-gt", ordered},
    {op_uri, "le", 2, "*-le", ordered},
    {op_uri, "ge", 2, "*-ge", ordered},
    {fn_uri, "avg", 1, "avg-*", numeric},
    {fn_uri, "max", 1, "max-*", numeric},
    {fn_uri, "min", 1, "min-*", numeric},
    {fn_uri, "sum", 1, "sum-*", numeric},
};

// A star is the first or the last character of a name.
bool is_named(const entry& candidate, std::string_view local) {
  const std::string_view pattern = candidate.local;
  const bool leading = pattern.front() == '*';
  if (!leading && pattern.back() != '*') return local == pattern;
  const std::string_view type = datatypes::local_name_of(candidate.type);
  // The length settles types whose names begin alike. For "*-add" and int it must be 4 + 3 = 7, so
  // "integer-add", with 11, fails although it starts with "int" and ends with "-add".
  if (local.size() != pattern.size() - 1 + type.size()) return false;
  return leading
             ? local.starts_with(type) && local.ends_with(pattern.substr(1))
             : local.ends_with(type) && local.starts_with(pattern.substr(0, pattern.size() - 1));
}

}  // namespace

void detail::throw_wrong_argument_count() {
  throw error::query(error::Parameter_Mismatch, " in built-in function");
}

// The arity is part of the key, as "subsequence" is listed once with a length and once without. If
// several entries fit, the first in table order wins.
bltin_function find_bltin_fctn(const rqname& name, std::size_t arity) {
  for (const auto members : families) {
    for (const entry& candidate : members()) {
      if (candidate.arity == arity && is_named(candidate, name.local) &&
          candidate.uri == name.uri.text)
        return candidate.function;
    }
  }
  return nullptr;
}

bltin_function lookup_bltin_fctn(const rqname& name, std::size_t arity) {
  if (const bltin_function function = find_bltin_fctn(name, arity)) return function;
  throw error::query(error::Unknown_Error, "Builtin function " +
                                               namespaces::string_of_rqname(name) + " with arity " +
                                               std::to_string(arity) + " not found");
}

rqname overload::name() const { return {namespace_uri(uri), std::string(local)}; }

rqname overload::variant_name(atomic_type type) const {
  std::string variant(variant_pattern);
  // The pattern must contain a star, or replace throws std::out_of_range. "max-*" with int becomes
  // "max-int".
  variant.replace(variant.find('*'), 1, datatypes::local_name_of(type));
  return {namespace_uri(uri), std::move(variant)};
}

std::span<const overload> overload_table() { return overloads; }

}  // namespace korvu::bltin

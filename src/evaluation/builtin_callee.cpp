/*
 * Picks the variant of a built-in function that fits the arguments and runs it, looking up its
 * implementation on first use. Arithmetic on untyped data takes a detour: the variant is chosen as
 * usual, but if it works on whole numbers, the decimal variant computes the result, which is then
 * narrowed item by item. The constructor decides whether a function has this detour, and calls
 * without untyped items never take it.
 */
#include "evaluation/builtin_callee.hpp"

#include <algorithm>
#include <initializer_list>

#include "evaluation/cast.hpp"

namespace korvu {
namespace {

bool may_truncate_or_overflow(const rqname& name) {
  for (const char* local : {"numeric-add", "numeric-subtract", "numeric-multiply", "numeric-divide",
                            "numeric-unary-minus"}) {
    if (name.is(namespaces::op_uri, local)) return true;
  }
  return name.is(namespaces::fn_uri, "sum") || name.is(namespaces::fn_uri, "avg");
}

bool holds_untyped(const sequence& argument) {
  return std::any_of(argument.begin(), argument.end(),
                     [](const item& held) { return held.is(AtomicUntyped); });
}

// The number in the first type that holds it, from `narrowest` on.
atomic_value narrow(const nsenv& namespaces, const atomic_value& exact, atomic_type narrowest) {
  // The narrowest type is tried first, then AtomicInteger. If neither cast gives a value, the
  // exact number is returned with its own type.
  for (const atomic_type type : {narrowest, AtomicInteger}) {
    if (auto narrowed = cast::try_cast(namespaces, type, exact)) return std::move(*narrowed);
  }
  return exact;
}

}  // namespace

builtin_callee::builtin_callee(const typing_env& types, const call_context& context,
                               const rqname& name, std::size_t arity)
    : context_(context),
      signatures_(types, context.namespaces, name, arity),
      implementations_(signatures_.candidates().size()) {
  // Without parameters there is no first parameter to read in the loop below.
  if (arity == 0 || !may_truncate_or_overflow(name)) return;
  for (std::size_t variant = 0; variant < implementations_.size(); ++variant) {
    const type_test& parameter = signatures_.candidates()[variant].parameters[0];
    // Only the first parameter decides. If no variant has a decimal one, the index stays unset and
    // every call takes the plain path.
    if (parameter.atomic_kind() == AtomicDecimal) exact_variant_ = variant;
  }
}

void builtin_callee::apply(const finfo& location, std::span<sequence> arguments,
                           sequence& out) const {
  // This must look at the arguments before matching, because matching may change them and the
  // untyped items could then no longer be seen.
  if (exact_variant_ && std::any_of(arguments.begin(), arguments.end(), holds_untyped)) {
    return apply_to_untyped(location, arguments, out);
  }
  run(signatures_.match_function_signature(location, arguments), arguments, out);
}

void builtin_callee::run(std::size_t variant, std::span<const sequence> arguments,
                         sequence& out) const {
  // A reference into the table, so that the lookup below fills the slot for later calls, even
  // though this method is const.
  bltin_function& implementation = implementations_[variant];
  if (!implementation) {
    implementation =
        bltin::lookup_bltin_fctn(signatures_.candidates()[variant].name, arguments.size());
  }
  implementation(context_, arguments, out);
}

// Untyped data did not ask to be whole numbers, so it must not suffer from their arithmetic. The
// result is computed exactly, and takes the chosen variant's type only where that can hold it.
void builtin_callee::apply_to_untyped(const finfo& location, std::span<sequence> arguments,
                                      sequence& out) const {
  const std::vector<signature_set::candidate>& candidates = signatures_.candidates();
  const std::size_t variant = signatures_.match_function_signature(location, arguments);
  const std::optional<atomic_type> type = candidates[variant].parameters[0].atomic_kind();
  // A parameter without an atomic kind gives an empty optional, which differs from both types, so
  // that variant runs directly too. Past this line the type is set and can be dereferenced.
  if (type != AtomicInt && type != AtomicInteger) return run(variant, arguments, out);

  // Matching has already fitted the arguments to the whole-number variant, so they are promoted
  // again to the decimal signature before it runs.
  signatures_.promote_to(candidates[*exact_variant_], arguments);
  // The result is gathered apart because `out` may already hold items, which must not be narrowed.
  sequence exact;
  run(*exact_variant_, arguments, exact);
  for (const item& number : exact) {
    out.push_back(narrow(context_.namespaces, number.get_atomic(), *type));
  }
}

}  // namespace korvu

/*
 * Builds the errors that the stages throw and prints them. A query error composes its headline
 * once, at construction, from its kind's label and its message. print_error rethrows a captured
 * exception to learn its type and lets through those it has no clause for; print_error_safe puts a
 * last general message behind it.
 */
#include "foundations/error.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "foundations/formatter.hpp"

namespace korvu::error {
namespace {

// What precedes the message, in the order of query_error_kind.
constexpr auto labels = std::to_array<std::string_view>({
    "Root_Error: Root node",
    "Empty_Sequence: Empty forest",
    "Not_A_Singleton_Sequence_Error: Not a singleton forest",
    "Node_Without_Id_Error: Node without id",
    "Not_An_Element: Not an element",
    "Not_An_Attribute: Not an attribute",
    "Not_A_Unit_Type: Not a unit type",
    "Datamodel",
    "URI_Error",
    "Lexing_Error",
    "Parsing_Error",
    "Type_Error",
    "Static_Type_Error",
    "Expr_Error",
    "Multidef_Error",
    "Bound_Error",
    "Parameter_Mismatch",
    "Unknown_Error",
    "Internal_Error",
    "Wrong_Args",
    "Prototype_Error",
    "Error: 'xf:error' function raised",
    "Automata",
    "Undefined",
    "Mapping_Failure",
    "Unmapped_Type",
    "Non_Deterministic_Regexp",
    "Validation_Error",
    "Load_Error",
    "Schema_Error",
    "Algebra_Error",
    "Statistics",
    "Toplevel_Error",
    "Cast_Error",
    "Key_Error",
    "KeyRef_Error",
});
// Labels are found by position, so KeyRef_Error must stay the last kind. This catches a missing or
// surplus label, but not two that are swapped.
static_assert(labels.size() == static_cast<std::size_t>(KeyRef_Error) + 1);

// Both tests compare positions in the enumeration, so moving a kind can change whether its message
// or location is shown.
bool has_message(query_error_kind kind) { return kind >= Datamodel; }
bool has_location(query_error_kind kind) { return kind >= Lexing_Error && kind <= Bound_Error; }

// Type_Error with "x" gives "Type_Error: x". Root_Error drops its message, and Xf_Error with an
// empty one gives the bare label without a trailing colon.
std::string headline_of(query_error_kind kind, const std::string& message) {
  std::string label(labels[static_cast<std::size_t>(kind)]);
  if (!has_message(kind) || (kind == Xf_Error && message.empty())) return label;
  return label + ": " + message;
}

void print_system_error(formatter& out, std::string_view text) {
  out.print("@[System_Error: %s@]@.", text);
}

}  // namespace

// The headline reads message_, because the parameter has been moved from by then. This needs
// message_ to be declared before headline_.
query::query(query_error_kind kind, std::string message)
    : kind_(kind), message_(std::move(message)), headline_(headline_of(kind, message_)) {}

// The location stays out of the headline; print_error writes it on a line of its own, for the
// kinds that has_location names.
query::query(query_error_kind kind, const finfo& location, std::string message)
    : query(kind, std::move(message)) {
  location_ = location;
}

query::query(query_error_kind kind, std::string key, std::string message)
    : query(kind, std::move(message)) {
  key_ = std::move(key);
}

system system::from_errno(std::string_view subject) {
  // Read before the strings are built, since an allocation could change errno. Call from_errno
  // right after the call that failed.
  const char* reason = std::strerror(errno);
  return system{std::string(subject) + ": " + reason};
}

// The pointer must not be null, as rethrow_exception requires an exception.
void print_error(formatter& out, const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const query& reported) {
    out.print("%s@.", reported.headline());
    if (has_location(reported.kind())) out.print("@[%s:@]@.", reported.location().to_string());
  } catch (const system& reported) {
    print_system_error(out, reported.what());
  } catch (const std::bad_alloc&) {
    // A length_error, raised when a container is asked to exceed its largest size, gets the same
    // words below.
    print_system_error(out, "Out of memory");
  } catch (const std::length_error&) {
    print_system_error(out, "Out of memory");
  }
}

void print_error_safe(formatter& out, const std::exception_ptr& failure) {
  try {
    print_error(out, failure);
  } catch (...) {
    // Reached for exceptions without a clause in print_error, such as xquery_error, and when the
    // printing itself fails.
    try {
      out.print("@[Unknown Error Occurred]@.");
    } catch (const system&) {
      // The output itself has failed, so there is nowhere left to say so.
    }
  }
}

void eprintf_warning(std::string_view message) {
  // Flushed first, so that earlier output comes before the warning where both go to one terminal.
  formatter::standard_output()->flush();
  formatter::standard_error()->print("%s@?", message);
}

// The given count comes before the expected one: f called with 1 argument instead of 2 reads "(1)
// for function f (2)".
query incorrect_arg_count(std::string_view name, std::size_t given, std::size_t expected,
                          const finfo& location) {
  return {Type_Error, location,
          "Incorrect number of arguments (" + std::to_string(given) + ") for function " +
              std::string(name) + " (" + std::to_string(expected) + ") "};
}

}  // namespace korvu::error

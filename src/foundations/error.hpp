// The errors that reach the user, and their printed forms.
#pragma once

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundations/finfo.hpp"

namespace korvu {

class formatter;

enum class query_error_kind {
  // Without a message.
  Root_Error,
  Empty_Sequence,
  Not_A_Singleton_Sequence_Error,
  Node_Without_Id_Error,
  Not_An_Element,
  Not_An_Attribute,
  Not_A_Unit_Type,
  // With a message.
  Datamodel,
  URI_Error,
  // With a location and a message.
  Lexing_Error,
  Parsing_Error,
  Type_Error,
  Static_Type_Error,
  Expr_Error,
  Multidef_Error,
  Bound_Error,
  // With a message.
  Parameter_Mismatch,
  Unknown_Error,
  Internal_Error,
  Wrong_Args,
  Prototype_Error,
  Xf_Error,
  Automata,
  Undefined,
  Mapping_Failure,
  Unmapped_Type,
  Non_Deterministic_Regexp,
  Validation_Error,
  Load_Error,
  Schema_Error,
  Algebra_Error,
  Statistics,
  Toplevel_Error,
  Cast_Error,
  // With a key value and a message.
  Key_Error,
  KeyRef_Error,
};

namespace error {

using enum query_error_kind;

// throw error::query(error::Wrong_Args, "Division by zero");
class query : public std::exception {
 public:
  explicit query(query_error_kind kind, std::string message = {});
  query(query_error_kind kind, const finfo& location, std::string message);
  query(query_error_kind kind, std::string key, std::string message);

  query_error_kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  const finfo& location() const { return location_; }
  const std::string& key() const { return key_; }

  // The label and the message, without the location. A message may hold any byte, a NUL too,
  // which what() would cut short.
  const std::string& headline() const { return headline_; }
  const char* what() const noexcept override { return headline_.c_str(); }

 private:
  query_error_kind kind_;
  std::string message_;
  finfo location_;
  std::string key_;
  std::string headline_;
};

// A failure of the surroundings: a file that cannot be read or written, an exhausted stack.
// It says nothing about the query, so code that probes with a try block lets it through.
class system : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  // "<subject>: <the text of errno>".
  static system from_errno(std::string_view subject);
};

// Prints an error::query, an error::system or exhausted memory; rethrows anything else.
void print_error(formatter& out, const std::exception_ptr& failure);
// As print_error, but never throws.
void print_error_safe(formatter& out, const std::exception_ptr& failure);

// Writes to the standard error stream, without a line end.
void eprintf_warning(std::string_view message);

[[nodiscard]] query incorrect_arg_count(std::string_view name, std::size_t given,
                                        std::size_t expected, const finfo& location);

}  // namespace error
}  // namespace korvu

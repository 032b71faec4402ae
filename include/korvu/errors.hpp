// What the interface throws. Contexts and objects are unchanged by a failure, and stay usable.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvu::api {

class Item;

// clang-format off
enum class ErrorKind {
  Root_Error, Empty_Sequence, Not_A_Singleton_Sequence_Error, Node_Without_Id_Error,
  Not_An_Element, Not_An_Attribute, Not_A_Unit_Type, Datamodel, URI_Error, Lexing_Error,
  Parsing_Error, Type_Error, Static_Type_Error, Expr_Error, Multidef_Error, Bound_Error,
  Parameter_Mismatch, Unknown_Error, Internal_Error, Wrong_Args, Prototype_Error, Xf_Error,
  Automata, Undefined, Mapping_Failure, Unmapped_Type, Non_Deterministic_Regexp, Validation_Error,
  Load_Error, Schema_Error, Algebra_Error, Statistics, Toplevel_Error, Cast_Error, Key_Error,
  KeyRef_Error,
  System_Error,  // a file that cannot be read or written, or a query that exhausts the stack or memory
};
// clang-format on

// message() is the message that the command line would print, without its last line end. It is
// whole even where it holds a NUL byte, as the argument of error() may; what() is its data(), so a
// reader of what() as a C string stops at the first NUL, and message().size() gives the length.
class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& printed)
      : std::runtime_error(std::string()),
        kind_(kind),
        message_(std::make_shared<const std::string>(printed)) {}

  ErrorKind kind() const { return kind_; }
  const std::string& message() const { return *message_; }
  const char* what() const noexcept override { return message_->c_str(); }

 private:
  ErrorKind kind_;
  // Shared, so that copying an error cannot fail.
  std::shared_ptr<const std::string> message_;
};

// The query called error(). The kind is Xf_Error.
class RaisedError : public Error {
 public:
  RaisedError(const std::string& printed, std::vector<std::shared_ptr<const Item>> payload)
      : Error(ErrorKind::Xf_Error, printed), payload_(std::move(payload)) {}

  // The argument of error(). An item that no class stands for is given as a String.
  const std::vector<std::shared_ptr<const Item>>& payload() const { return payload_; }

 private:
  std::vector<std::shared_ptr<const Item>> payload_;
};

}  // namespace korvu::api

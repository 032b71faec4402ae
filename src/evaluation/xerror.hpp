// The exception of a query's own call of error(). It is no error::query, because it ends the whole
// run and not just the current file.
#pragma once

#include <exception>
#include <optional>
#include <utility>

#include "datamodel/sequence.hpp"

namespace korvu::xerror {

class xquery_error : public std::exception {
 public:
  explicit xquery_error(std::optional<sequence> payload) : payload_(std::move(payload)) {}

  // Nothing for error() and error(()).
  const std::optional<sequence>& payload() const { return payload_; }
  const char* what() const noexcept override { return "Xerror.Xquery_error"; }

 private:
  std::optional<sequence> payload_;
};

[[noreturn]] void raise_empty_error();
[[noreturn]] void raise_item_error(sequence items);

// Throws the Xf_Error whose message is the text of the payload, or an Internal_Error for a payload
// of several items.
[[noreturn]] void downgrade_error(const std::optional<sequence>& payload);

}  // namespace korvu::xerror

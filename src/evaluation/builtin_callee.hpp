// A built-in function as a call sees it: its signatures, each with its implementation.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "evaluation/builtins/registry.hpp"
#include "evaluation/signature_matching.hpp"

namespace korvu {

class builtin_callee {
 public:
  // `context` must outlive the callee.
  builtin_callee(const typing_env& types, const call_context& context, const rqname& name,
                 std::size_t arity);

  const call_context& context() const { return context_; }

  // Appends the result of the variant that fits the arguments, which it may change.
  void apply(const finfo& location, std::span<sequence> arguments, sequence& out) const;
  // Changes the arguments as `apply` does before it runs a variant, or fails alike, for a caller
  // that does the work of a function with one variant itself.
  void match(const finfo& location, std::span<sequence> arguments) const {
    signatures_.match_function_signature(location, arguments);
  }

 private:
  void run(std::size_t variant, std::span<const sequence> arguments, sequence& out) const;
  void apply_to_untyped(const finfo& location, std::span<sequence> arguments, sequence& out) const;

  call_context context_;
  signature_set signatures_;
  mutable std::vector<bltin_function> implementations_;  // each looked up when first needed
  std::optional<std::size_t> exact_variant_;  // set where whole numbers may truncate or overflow
};

}  // namespace korvu

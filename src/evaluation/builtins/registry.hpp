// The built-in functions by name and arity, and the typed variants of the generic ones.
//
// All tables are constants. A lookup scans them, so do it once, when a call is linked.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "datamodel/sequence.hpp"
#include "foundations/names/nsenv.hpp"

namespace korvu {

class schema;

struct call_context {
  const nsenv& namespaces;
  const schema& types;
};

// Appends to `result`, which is none of the arguments. These are already promoted to the types of
// the function's signature.
using bltin_function = void (*)(const call_context& context, std::span<const sequence> arguments,
                                sequence& result);

namespace bltin {

// Null when there is none.
bltin_function find_bltin_fctn(const rqname& name, std::size_t arity);
// Throws Unknown_Error when there is none.
bltin_function lookup_bltin_fctn(const rqname& name, std::size_t arity);

// A generic function, every call of which goes to one of its typed variants.
struct overload {
  std::string_view uri;
  std::string_view local;
  std::size_t arity;
  std::string_view variant_pattern;  // a star stands for the name of the type
  // The type of each variant's parameters, in the order in which the variants are declared. A call
  // tries them from the last to the first.
  std::span<const atomic_type> variant_types;

  rqname name() const;
  rqname variant_name(atomic_type type) const;
};

std::span<const overload> overload_table();

}  // namespace bltin
}  // namespace korvu

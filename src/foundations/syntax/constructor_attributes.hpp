// The namespace declarations among the attributes of an element constructor in a query.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundations/names/nsenv.hpp"
#include "foundations/syntax/expr.hpp"

namespace korvu {

// The text of an attribute value that is a constant. Throws Internal_Error for any other value.
std::string extract_text_from_expression_list(const expr_list& value);

// The binding that an xmlns attribute declares; nothing for an ordinary attribute.
std::optional<namespace_binding> extract_ns_att(const Attribute& attribute);

// Both lists are in source order.
struct constructor_attributes {
  std::vector<namespace_binding> bindings;
  expr_list ordinary;  // the attributes that declare nothing
};

// Every entry of `attributes` must be an Attribute.
constructor_attributes get_ns_attributes(const expr_list& attributes);

}  // namespace korvu

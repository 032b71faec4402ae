/*
 * Splits the attributes of an element constructor into namespace bindings and the rest in one
 * pass, so both lists keep source order. get_ns_attributes puts each attribute to extract_ns_att,
 * which reads the value as constant text only once the name has proved to declare a prefix; an
 * ordinary attribute may therefore hold computed content.
 */
#include "foundations/syntax/constructor_attributes.hpp"

#include "foundations/error.hpp"
#include "foundations/syntax/xmlns.hpp"
#include "foundations/values/canonical_text.hpp"

namespace korvu {

std::string extract_text_from_expression_list(const expr_list& value) {
  if (value.empty()) return {};
  // Several parts are refused even when each is constant: nothing here joins them.
  if (value.size() > 1) throw error::query(error::Internal_Error, "many expressions in attribute");
  if (const auto* text = value.front()->as<TextLiteral>()) return text->text;
  if (const auto* literal = value.front()->as<Literal>()) {
    return datatypes::serialize_atomic_value(literal->value);
  }
  throw error::query(error::Internal_Error, "complex expression in attribute");
}

std::optional<namespace_binding> extract_ns_att(const Attribute& attribute) {
  // Must come first, since unresolved() is meant for a name that is_resolved() denies.
  if (attribute.name.is_resolved()) return std::nullopt;
  const auto prefix = namespaces::declared_prefix(attribute.name.unresolved().name());
  if (!prefix) return std::nullopt;
  return namespaces::declared_binding(*prefix,
                                      extract_text_from_expression_list(attribute.content));
}

constructor_attributes get_ns_attributes(const expr_list& attributes) {
  constructor_attributes split;
  for (const expr_ptr& each : attributes) {
    const auto* attribute = each->as<Attribute>();
    if (!attribute) throw error::query(error::Internal_Error, "non-valid attribute inside element");
    if (auto binding = extract_ns_att(*attribute)) {
      split.bindings.push_back(std::move(*binding));
    } else {
      split.ordinary.push_back(each);
    }
  }
  return split;
}

}  // namespace korvu

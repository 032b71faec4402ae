// An element's content model mixes attributes and children; these operations tell them apart.
#pragma once

#include <utility>
#include <vector>

#include "foundations/function_ref.hpp"
#include "types/schema/schema.hpp"

namespace korvu {

// What is left of a content model once its attributes are removed.
enum class content_model_kind { EmptyContent, SimpleContent, ElementContent, MixedContent };
using enum content_model_kind;

struct attribute_use {
  model_ptr unit;                     // a local attribute or a reference to a global one
  std::vector<rgroup_symbol> groups;  // entered to reach it, innermost first
};

// Each list is in the order of the model.
struct attribute_uses {
  std::vector<attribute_use> optional;
  std::vector<attribute_use> required;
};

namespace schemautil {

// For apply_to_unit_types: each turns the units that it does not keep into ().
model_ptr only_attribute_model(const model_ptr& unit);
model_ptr only_non_attribute_model(const model_ptr& unit);

// Whether `holds` is true of some unit, () or none in the type.
bool model_contains(const schema& types, function_ref<bool(const model_ptr&)> holds,
                    const model_ptr& type);

// The attribute part and the content part; an attribute must not follow content.
std::pair<model_ptr, model_ptr> split_content_model(const schema& types, const model_ptr& type);
// The type without its attributes.
model_ptr extract_content_model(const schema& types, const model_ptr& type);
// Throws Internal_Error for an attribute that may repeat or that stands in a choice.
attribute_uses process_attribute_model(const schema& types, const model_ptr& type);
std::pair<attribute_uses, model_ptr> extract_attribute_model(const schema& types,
                                                             const model_ptr& type);

content_model_kind get_element_content_model_kind(const schema& types, const typed_model& content);
// An attribute has one kind of content, atomic values: this checks that and returns `content`.
model_ptr get_attribute_content_model_kind(const schema& types, const typed_model& content);

}  // namespace schemautil
}  // namespace korvu

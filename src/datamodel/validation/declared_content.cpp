/*
 * Turns the declaration of one element or attribute into checks and typed values. Attributes are
 * first matched to units by name, then the counts are checked, and only then does each unit's own
 * declared content convert the text, by the same method that serves an element's simple content.
 * The kind, the value type and the attribute units are kept in the object after first use, so even
 * a query may change it.
 */
#include "datamodel/validation/declared_content.hpp"

#include <algorithm>
#include <utility>

#include "foundations/syntax/print_types.hpp"
#include "foundations/values/lexical_forms.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/algebra/simplification.hpp"

namespace korvu::validation {

void reject(std::string message) {
  throw error::query(error::Validation_Error, std::move(message));
}

std::string model_text(const model_ptr& type) { return bprintf(print::print_model, type); }

declared_content::declared_content(const schema& types, typed_model content)
    : types_(&types), content_(std::move(content)) {}

content_model_kind declared_content::kind() {
  if (!kind_) kind_ = schemautil::get_element_content_model_kind(*types_, content_);
  return *kind_;
}

atomic_value declared_content::extract_value_from_text(const namespace_scopes& scopes,
                                                       std::string_view text, text_arena& texts) {
  // Resolving the type needs the schema only until it succeeds. A model that is not atomic leaves
  // the type unset, so a later text is rejected in the same way.
  if (!value_type_) {
    const model_ptr value_model = simplification::rec_simplify_ty(
        *types_, types_->dereference_model(schemautil::extract_content_model(*types_, content_)));
    const auto* atomic = value_model->as<AtomicModel>();
    if (!atomic) {
      reject("Text: " + std::string(text) +
             " does not match a simple content model: " + model_text(content_));
    }
    value_type_ = atomic->type;
  }
  if (value_type_ == AtomicUntyped) {
    throw error::query(error::Internal_Error, "Cannot extract value: untyped");
  }
  // Textual types keep the characters themselves, so they go to the arena, while other types are
  // parsed from the text with the namespace environment that the scopes give for it.
  if (datatypes::is_textual(*value_type_)) return texts.copy(*value_type_, text);
  return datatypes::value_of_untyped(scopes.environment_for(text), *value_type_, text);
}

std::vector<declared_content::attribute_unit>& declared_content::attribute_units() {
  // A flag records the work, not the list's size, because an element without attributes has an
  // empty list that is complete.
  if (std::exchange(has_attribute_units_, true)) return attribute_units_;
  const attribute_uses uses = schemautil::process_attribute_model(*types_, content_);
  std::vector<unit_symbol> names;
  for (const auto* group : {&uses.optional, &uses.required}) {
    for (const attribute_use& use : *group) {
      const auto [name, content] = schemautil::access_attribute(*types_, use.unit);
      attribute_units_.push_back({name, group == &uses.required, {*types_, content}});
      // Names and units grow together, so a position that the index reports is also the position
      // of the unit.
      names.push_back(unit_symbol::of(name));
    }
  }
  attribute_names_ = label_index(names);
  return attribute_units_;
}

// Each attribute goes to the first unit that it fits, and each unit may take one attribute.
std::vector<atomic_value> declared_content::validate_attributes(
    const namespace_scopes& scopes, std::span<const xml_astutil::resolved_attribute> attributes,
    text_arena& texts) {
  std::vector<attribute_unit>& units = attribute_units();
  std::vector<attribute_unit*> matched(attributes.size());
  std::vector<std::uint32_t> matches(units.size());
  for (std::size_t position = 0; position < attributes.size(); ++position) {
    attribute_names_.for_each_fit(unit_symbol::of(attributes[position].name),
                                  [&](std::uint32_t unit) {
                                    // Fits arrive in ascending position, so the first one wins and
                                    // later ones are ignored. With units [optional a, required *],
                                    // an attribute a goes to unit 0 and does not count for unit 1.
                                    if (matched[position]) return;
                                    matched[position] = &units[unit];
                                    ++matches[unit];
                                  });
  }
  for (std::size_t unit = 0; unit < units.size(); ++unit) {
    // Two attributes may share a unit, for example through a wildcard, which makes its count 2 and
    // ends here.
    if (matches[unit] > 1) reject("Duplicate attribute: " + units[unit].name.prefix_string());
    if (matches[unit] == 0 && units[unit].is_required) {
      reject("No matching attribute for required attribute: " + units[unit].name.prefix_string());
    }
  }
  // A null entry is an attribute that fits no unit. This comes after the loop above, so a missing
  // required attribute is reported before an undeclared one.
  if (std::ranges::count(matched, nullptr) != 0) {
    reject("Some unmatched attribute in attribute model");
  }

  std::vector<atomic_value> values;
  values.reserve(attributes.size());
  for (attribute_unit* unit : matched) {
    if (!std::exchange(unit->is_checked, true)) {
      // The returned kind is dropped. The call is made for its check of the content, once for each
      // unit and only when an attribute uses it.
      schemautil::get_attribute_content_model_kind(*types_, unit->value.content());
    }
    // One value is added per attribute, so the size before the push is the index of the current
    // attribute: 2 while the third is converted.
    values.push_back(
        unit->value.extract_value_from_text(scopes, attributes[values.size()].value, texts));
  }
  return values;
}

}  // namespace korvu::validation

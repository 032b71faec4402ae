// What the declaration of an element or an attribute asks of it, worked out once when first needed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datamodel/validation/label_index.hpp"
#include "datamodel/validation/text_arena.hpp"
#include "foundations/values/atomic_value.hpp"
#include "parsing/xml/xml_astutil.hpp"
#include "types/algebra/content_models.hpp"

namespace korvu::validation {

class declared_content {
 public:
  declared_content(const schema& types, typed_model content);

  const typed_model& content() const { return content_; }
  // Of an element.
  content_model_kind kind();

  // The typed value of the text of an attribute, or of an element with simple content. A value
  // that holds text takes a copy from `texts`.
  atomic_value extract_value_from_text(const namespace_scopes& scopes, std::string_view text,
                                       text_arena& texts);

  // Checks the attributes of an element and gives their typed values, in the same order.
  std::vector<atomic_value> validate_attributes(
      const namespace_scopes& scopes, std::span<const xml_astutil::resolved_attribute> attributes,
      text_arena& texts);

 private:
  struct attribute_unit;

  std::vector<attribute_unit>& attribute_units();

  const schema* types_;
  typed_model content_;
  std::optional<content_model_kind> kind_;
  std::optional<atomic_type> value_type_;
  bool has_attribute_units_ = false;
  std::vector<attribute_unit> attribute_units_;  // the optional ones first
  label_index attribute_names_;                  // of those units
};

struct declared_content::attribute_unit {
  rattr_symbol name;  // may hold wildcards
  bool is_required;
  declared_content value;
  bool is_checked = false;  // whether its content is known to be simple
};

// Throws a Validation_Error.
[[noreturn]] void reject(std::string message);
std::string model_text(const model_ptr& type);

}  // namespace korvu::validation

// The parts of a document's markup that both of its readers hand on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundations/conf.hpp"

namespace korvu {

struct xml_declaration {
  std::string version;
  std::optional<character_encoding> encoding;
  std::optional<std::string> standalone;  // "yes" or "no"

  bool operator==(const xml_declaration&) const = default;
};

// An attribute or a namespace declaration, as it stands in a start tag.
struct xml_attribute {
  std::string_view name;
  std::string_view value;
};

}  // namespace korvu

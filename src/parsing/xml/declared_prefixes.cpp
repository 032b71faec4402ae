#include "parsing/xml/declared_prefixes.hpp"

#include "foundations/names/qname.hpp"

namespace korvu {

void declared_prefixes::leave_bindings(std::size_t depth) {
  ++version_;
  for (; !bindings_.empty() && bindings_.back().depth >= depth; bindings_.pop_back())
    bindings_.back().prefix->second = bindings_.back().hidden;
}

void declared_prefixes::declare(std::size_t depth, std::string_view prefix, std::string_view uri) {
  ++version_;
  slot& found = *innermost_.try_emplace(std::string(prefix), 0).first;
  bindings_.push_back({depth, std::string(uri), &found, found.second});
  found.second = static_cast<std::uint32_t>(bindings_.size());
}

const std::string* declared_prefixes::look_up(std::string_view prefix) const {
  static const std::string xml(namespaces::xml_uri);
  if (prefix == "xml") return &xml;
  const auto found = innermost_.find(prefix);
  return found == innermost_.end() || found->second == 0 ? nullptr
                                                         : &bindings_[found->second - 1].uri;
}

}  // namespace korvu

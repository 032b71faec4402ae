/*
 * Keeps the bindings as a stack, chained by prefix through `hidden`, so that leaving an element
 * uncovers what its declarations had hidden.
 */
#include "parsing/xml/declared_prefixes.hpp"

#include "foundations/names/qname.hpp"

namespace korvu {

void declared_prefixes::leave_bindings(std::size_t depth) {
  ++version_;
  for (; !bindings_.empty() && bindings_.back().depth >= depth; bindings_.pop_back()) {
    innermost_[bindings_.back().prefix] = bindings_.back().hidden;
    uris_.resize(bindings_.back().uri_start);
  }
}

void declared_prefixes::declare(std::size_t depth, std::string_view prefix, std::string_view uri) {
  // Appending to uris_ may move its text, so the views that find has kept must lapse.
  ++version_;
  const std::uint32_t number = prefixes_.add_bytes(prefix);
  if (number >= innermost_.size()) innermost_.resize(number + 1, 0);
  bindings_.push_back({depth, uris_.size(), uri.size(), number, innermost_[number]});
  uris_ += uri;
  // The size after the push is the new binding's number: the first one gets 1 and sits at index 0.
  innermost_[number] = static_cast<std::uint32_t>(bindings_.size());
}

std::optional<std::string_view> declared_prefixes::look_up(std::string_view prefix) const {
  if (prefix == "xml") return namespaces::xml_uri;
  const std::optional<std::uint32_t> number = prefixes_.find_bytes(prefix);
  if (!number || innermost_[*number] == 0) return std::nullopt;
  const binding& found = bindings_[innermost_[*number] - 1];
  return std::string_view(uris_).substr(found.uri_start, found.uri_size);
}

}  // namespace korvu

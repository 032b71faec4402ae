#include "types/algebra/label_index.hpp"

#include <algorithm>
#include <utility>

namespace korvu {
namespace {

bool has_wildcard(const rqname& name) { return name.uri.is_wildcard || name.local == "*"; }

// Whether the label covers nothing but itself.
bool is_exact(unit_symbol label) {
  if (label.kind == label_kind::element) return !has_wildcard(label.relem().name());
  if (label.kind == label_kind::attribute) return !has_wildcard(label.rattr().name());
  return label.kind != label_kind::tuple && label != unit_symbol::of(sym::xsd_anyscalar);
}

}  // namespace

label_index::label_index(std::vector<std::optional<unit_symbol>> labels)
    : labels_(std::move(labels)) {
  exact_.reserve(labels_.size());
  for (std::size_t place = labels_.size(); place-- > 0;) {
    (labels_[place] && is_exact(*labels_[place]) ? exact_ : patterns_).push_back(place);
  }
  std::sort(exact_.begin(), exact_.end(), [this](std::size_t a, std::size_t b) {
    return std::pair(*labels_[a], b) < std::pair(*labels_[b], a);
  });
}

bool label_index::any_covering(std::optional<unit_symbol> label,
                               function_ref<bool(std::size_t)> accept) const {
  if (!label) {
    return std::any_of(patterns_.begin(), patterns_.end(), accept) ||
           std::any_of(exact_.begin(), exact_.end(), accept);
  }
  auto equal = std::partition_point(exact_.begin(), exact_.end(),
                                    [&](std::size_t place) { return labels_[place] < label; });
  for (; equal != exact_.end() && labels_[*equal] == label; ++equal) {
    if (accept(*equal)) return true;
  }
  return std::any_of(patterns_.begin(), patterns_.end(), [&](std::size_t place) {
    return (!labels_[place] || label->subtag(*labels_[place])) && accept(place);
  });
}

std::optional<std::size_t> label_index::first_covering(unit_symbol label) const {
  std::optional<std::size_t> first;
  any_covering(label, [&first](std::size_t place) {
    first = std::min(place, first.value_or(place));
    return false;
  });
  return first;
}

bool label_index::has_overlap() const {
  for (std::size_t place = 0; place < labels_.size(); ++place) {
    const auto is_another = [place](std::size_t other) { return other != place; };
    if (any_covering(labels_[place], is_another)) return true;
  }
  return false;
}

}  // namespace korvu

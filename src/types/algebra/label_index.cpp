/*
 * Splits the labels by is_exact, so that a query finds its equals among the exact ones by binary
 * search and tests only the patterns one by one. Both lists hold places in labels_, which must not
 * change after construction, as the sorted order depends on it. Absent labels are kept with the
 * patterns.
 */
#include "types/algebra/label_index.hpp"

#include <algorithm>
#include <utility>

namespace korvu {
namespace {

bool has_wildcard(const rqname& name) { return name.uri.is_wildcard || name.local == "*"; }

}  // namespace

bool label_index::is_exact(unit_symbol label) {
  if (label.kind == label_kind::element) return !has_wildcard(label.relem().name());
  if (label.kind == label_kind::attribute) return !has_wildcard(label.rattr().name());
  return label.kind != label_kind::tuple && label != unit_symbol::of(sym::xsd_anyscalar);
}

label_index::label_index(std::vector<std::optional<unit_symbol>> labels)
    : labels_(std::move(labels)) {
  exact_.reserve(labels_.size());
  // Going backwards leaves patterns_ with later places first, and the sort below does the same
  // among equal labels by swapping a and b. The labels x, *, x give exact_ = 2, 0 and patterns_ =
  // 1.
  for (std::size_t place = labels_.size(); place-- > 0;) {
    (labels_[place] && is_exact(*labels_[place]) ? exact_ : patterns_).push_back(place);
  }
  std::sort(exact_.begin(), exact_.end(), [this](std::size_t a, std::size_t b) {
    return std::pair(*labels_[a], b) < std::pair(*labels_[b], a);
  });
}

// The labels equal to an exact one, which lie together in `exact_`.
std::pair<label_index::places, label_index::places> label_index::equal_to(
    std::optional<unit_symbol> label) const {
  const auto is_before = [&](std::size_t place, std::optional<unit_symbol> wanted) {
    return labels_[place] < wanted;
  };
  const auto is_after = [&](std::optional<unit_symbol> wanted, std::size_t place) {
    return wanted < labels_[place];
  };
  return {std::lower_bound(exact_.begin(), exact_.end(), label, is_before),
          std::upper_bound(exact_.begin(), exact_.end(), label, is_after)};
}

bool label_index::any_covering(std::optional<unit_symbol> label,
                               function_ref<bool(std::size_t)> accept) const {
  if (!label) {
    return std::any_of(patterns_.begin(), patterns_.end(), accept) ||
           std::any_of(exact_.begin(), exact_.end(), accept);
  }
  // An exact label covers only its equals, so the other exact ones need no test. For a pattern
  // this range is empty.
  const auto [equal, end] = equal_to(label);
  if (std::any_of(equal, end, accept)) return true;
  return std::any_of(patterns_.begin(), patterns_.end(), [&](std::size_t place) {
    return (!labels_[place] || label->subtag(*labels_[place])) && accept(place);
  });
}

std::optional<std::size_t> label_index::first_covering(unit_symbol label) const {
  std::optional<std::size_t> first;
  // Refusing each place makes the search offer them all; they do not come in ascending order,
  // hence the minimum.
  any_covering(label, [&first](std::size_t place) {
    first = std::min(place, first.value_or(place));
    return false;
  });
  return first;
}

std::size_t label_index::count_covering(std::optional<unit_symbol> label) const {
  if (!label) return labels_.size();
  const auto [equal, end] = equal_to(label);
  // Patterns are counted untested: for x among x and y:* this gives 2, though y:* does not cover
  // x.
  return static_cast<std::size_t>(end - equal) + patterns_.size();
}

bool label_index::has_overlap() const {
  for (std::size_t place = 0; place < labels_.size(); ++place) {
    // A label's own place is left out, but an equal label at another place still counts as
    // overlap.
    const auto is_another = [place](std::size_t other) { return other != place; };
    if (any_covering(labels_[place], is_another)) return true;
  }
  return false;
}

}  // namespace korvu

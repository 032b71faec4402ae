// Finds, in a list of labels, those that cover a given one, without trying them all.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "foundations/function_ref.hpp"
#include "foundations/names/unit_symbol.hpp"

namespace korvu {

class label_index {
 public:
  // An absent label stands for a type that has no single one: it may cover, or be covered by,
  // anything.
  explicit label_index(std::vector<std::optional<unit_symbol>> labels);

  // Offers the places of the labels that cover `label` until `accept` takes one. Among equal
  // labels the later places come first.
  bool any_covering(std::optional<unit_symbol> label, function_ref<bool(std::size_t)> accept) const;
  std::optional<std::size_t> first_covering(unit_symbol label) const;
  // At least as many as any_covering would offer, and at most the number of labels.
  std::size_t count_covering(std::optional<unit_symbol> label) const;
  // Whether one of the labels covers another.
  bool has_overlap() const;
  // Whether the label covers nothing but itself.
  static bool is_exact(unit_symbol label);

 private:
  using places = std::vector<std::size_t>::const_iterator;
  std::pair<places, places> equal_to(std::optional<unit_symbol> label) const;

  std::vector<std::optional<unit_symbol>> labels_;
  std::vector<std::size_t> exact_;  // the places of the labels without a wildcard, by label
  std::vector<std::size_t> patterns_;
};

}  // namespace korvu

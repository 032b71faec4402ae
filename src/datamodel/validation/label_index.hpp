// Finds which of many label patterns a label fits, without trying each in turn.
//
// A content model or an attribute list may name thousands of elements or attributes, and a label
// fits a pattern that names one element or attribute only if it is that name. Such patterns are
// kept in a hash table by name; the others (wildcards, texts, simple types) are few, and are tried
// in turn. Visiting the fits of a label costs the patterns under its name and the others, and
// visits them in the order in which the patterns were given, as a scan of them all would.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundations/names/unit_symbol.hpp"

namespace korvu::validation {

class label_index {
 public:
  label_index() = default;
  explicit label_index(std::span<const unit_symbol> patterns) {
    for (std::uint32_t position = 0; position < patterns.size(); ++position) {
      const unit_symbol pattern = patterns[position];
      if (names_one(pattern)) {
        named_[pattern].push_back(position);
      } else {
        others_.emplace_back(position, pattern);
      }
    }
  }

  // Calls `visit` with the position of each pattern that `label` fits, in order.
  template <typename Visit>
  void for_each_fit(unit_symbol label, Visit visit) const {
    // A label fits a pattern that names one element or attribute only where the names, and so
    // their numbers, are equal; a wildcard fits no such pattern but itself.
    const auto found = named_.find(label);
    const std::vector<std::uint32_t>* named = found == named_.end() ? nullptr : &found->second;
    std::size_t next_named = 0;
    const std::size_t named_count = named ? named->size() : 0;
    for (const auto& [position, pattern] : others_) {
      while (next_named < named_count && (*named)[next_named] < position) {
        visit((*named)[next_named++]);
      }
      if (label.subtag(pattern)) visit(position);
    }
    while (next_named < named_count) visit((*named)[next_named++]);
  }

 private:
  // Whether only the label itself fits the pattern.
  static bool names_one(unit_symbol pattern) {
    if (pattern.kind == label_kind::element) return names_one(pattern.relem().name());
    if (pattern.kind == label_kind::attribute) return names_one(pattern.rattr().name());
    return false;
  }
  static bool names_one(const rqname& name) { return name.local != "*" && !name.uri.is_wildcard; }

  std::unordered_map<unit_symbol, std::vector<std::uint32_t>> named_;
  std::vector<std::pair<std::uint32_t, unit_symbol>> others_;
};

}  // namespace korvu::validation

// Pairs each unit of a smaller type with the one unit of a larger type that it must match.
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundations/error.hpp"
#include "foundations/names/symbols.hpp"

namespace korvu {

class subsumption_mapping {
 public:
  using binding = std::pair<rgroup_symbol, rgroup_symbol>;

  // Binds `small` unless it is bound, and returns the unit that it was bound to before.
  std::optional<rgroup_symbol> offer(rgroup_symbol small, rgroup_symbol big);
  // These throw Mapping_Failure for a unit that would get a second image.
  void add(rgroup_symbol small, rgroup_symbol big);
  void merge(const subsumption_mapping& other);

  // For a unit without an image these give nothing, throw Mapping_Failure, and give the unit.
  std::optional<rgroup_symbol> image(rgroup_symbol small) const;
  rgroup_symbol find(rgroup_symbol small) const;
  rgroup_symbol find_if(rgroup_symbol small) const { return image(small).value_or(small); }

  // By increasing symbol of the smaller unit.
  std::vector<binding> content() const;
  void print(formatter& out) const;

  [[nodiscard]] static error::query mapped_twice(rgroup_symbol small, rgroup_symbol big,
                                                 rgroup_symbol old);

 private:
  std::unordered_map<rgroup_symbol, rgroup_symbol> images_;
};

}  // namespace korvu

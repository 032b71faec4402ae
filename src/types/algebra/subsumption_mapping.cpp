/*
 * Keeps a hash map in which a smaller unit has at most one image, and the first image stays. Every
 * insertion goes through one non-overwriting step, which strict adding and merging build on to
 * turn a conflicting image into an error. Printing and merging both walk a sorted copy, so their
 * order doesn't depend on hashing.
 */
#include "types/algebra/subsumption_mapping.hpp"

#include <algorithm>

#include "foundations/formatter.hpp"

namespace korvu {

std::optional<rgroup_symbol> subsumption_mapping::offer(rgroup_symbol small, rgroup_symbol big) {
  const auto [place, is_new] = images_.try_emplace(small, big);
  return is_new ? std::nullopt : std::optional(place->second);
}

void subsumption_mapping::add(rgroup_symbol small, rgroup_symbol big) {
  // A new unit yields nothing, so the fallback equals the argument and the check passes. After 3
  // to 7, adding 3 to 7 again is accepted, while 3 to 9 throws and leaves 7 in place.
  const rgroup_symbol old = offer(small, big).value_or(big);
  if (old != big) throw mapped_twice(small, big, old);
}

void subsumption_mapping::merge(const subsumption_mapping& other) {
  const std::vector<binding> bindings = other.content();
  // Goes from the highest smaller unit down, so of several conflicts the highest is reported;
  // bindings added before the throw remain.
  for (auto each = bindings.rbegin(); each != bindings.rend(); ++each) {
    add(each->first, each->second);
  }
}

std::optional<rgroup_symbol> subsumption_mapping::image(rgroup_symbol small) const {
  const auto found = images_.find(small);
  return found == images_.end() ? std::nullopt : std::optional(found->second);
}

rgroup_symbol subsumption_mapping::find(rgroup_symbol small) const {
  if (const auto big = image(small)) return *big;
  throw error::query(error::Mapping_Failure, "Type " + small.string() + " not currently mapped.");
}

std::vector<subsumption_mapping::binding> subsumption_mapping::content() const {
  std::vector<binding> bindings(images_.begin(), images_.end());
  std::sort(bindings.begin(), bindings.end());
  return bindings;
}

void subsumption_mapping::print(formatter& out) const {
  constexpr std::string_view rule = "--------------------\n";
  out.print("Subsumption mapping:\n%s", rule);
  for (const auto& [small, big] : content()) {
    out.print("%s << %s\n", small.prefix_string(), big.prefix_string());
  }
  out.text(rule);
}

error::query subsumption_mapping::mapped_twice(rgroup_symbol small, rgroup_symbol big,
                                               rgroup_symbol old) {
  return error::query(error::Mapping_Failure, "Subsumption failed: type " + small.string() +
                                                  " mapped twice to " + big.string() + " and " +
                                                  old.string());
}

}  // namespace korvu

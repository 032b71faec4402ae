/*
 * Wraps the simplification, subtype and factoring code of the type algebra. Both ways of factoring
 * first ask whether the type is a subtype of (), so each runs a simplification and a subtype test
 * before it factors anything, and passes on what those throw. Otherwise the exact bounds are
 * approximated, and factor and recfactor also join the units into one type.
 */
#include "types/algebra/typeutil.hpp"

#include <utility>

#include "types/algebra/schemautil.hpp"
#include "types/algebra/simplification.hpp"
#include "types/algebra/subtyping.hpp"

namespace korvu::typeutil {
namespace {

factored_units approximated(factored_units exact) {
  const auto [min, max] = occurrence::approximate_occurrences({exact.min, exact.max});
  return {std::move(exact.units), min, max};
}

factored_type collapsed(const factored_units& factored) {
  return {schemautil::weakunion_types(factored.units), factored.min, factored.max};
}

}  // namespace

bool is_subtype_of(const schema& types, const model_ptr& small, const model_ptr& big) {
  const model_ptr simple_small = simplification::rec_simplify_ty(types, small);
  return subsumption::isSubtype(types, simple_small, simplification::rec_simplify_ty(types, big));
}

factored_units factor_with_units(const schema& types, const model_ptr& type) {
  if (is_empty_sequence(types, type)) return {{empty_sequence_type()}, 0, 0};
  return approximated(schemautil::factor_aux(types, type));
}

factored_type factor(const schema& types, const model_ptr& type) {
  return collapsed(factor_with_units(types, type));
}

model_ptr defactor(const factored_type& factored) {
  return fmkmodel(Occurrence{factored.prime, factored.min, factored.max}, factored.prime->loc);
}

model_ptr recfactor(const schema& types, const model_ptr& type) {
  if (is_empty_sequence(types, type)) return empty_sequence_type();
  return defactor(collapsed(approximated(schemautil::recfactor_aux(types, type))));
}

factored_datatype factor_datatype(const datatype& type) {
  if (std::holds_alternative<Empty>(type.kind)) return {type.kind, 0, 0};
  // A missing occurrence counts as exactly one. Empty has already returned the bounds 0 and 0,
  // whatever its occurrence says.
  const occurrence_range range = type.occurs.value_or(occurrence::one);
  return {type.kind, range.min, range.max};
}

}  // namespace korvu::typeutil

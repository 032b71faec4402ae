// Subtyping and factoring as the rest of the system uses them: on simplified types, and with
// bounds that are only ever 0, 1 or unbounded.
#pragma once

#include "foundations/syntax/datatype.hpp"
#include "types/algebra/factoring.hpp"
#include "types/schema/predefined_types.hpp"

namespace korvu {

struct factored_datatype {
  datatype_kind kind;
  occurrence_bound min;
  occurrence_bound max;
};

namespace typeutil {

bool is_subtype_of(const schema& types, const model_ptr& small, const model_ptr& big);

// The test against one predefined type: is_anynode(types, type).
template <const model_ptr& (*Supertype)()>
bool is_within(const schema& types, const model_ptr& type) {
  return is_subtype_of(types, type, Supertype());
}
inline constexpr auto& is_anyscalar = is_within<anyscalar_type>;
inline constexpr auto& is_anysimpletype = is_within<anysimpletype_type>;
inline constexpr auto& is_anynumeric = is_within<anynumeric_type>;
inline constexpr auto& is_anyatomic = is_within<anyatomic_type>;
inline constexpr auto& is_anyatomic_optional = is_within<anyatomic_optional_type>;
inline constexpr auto& is_anyatomic_sequence = is_within<anyatomic_sequence_type>;
inline constexpr auto& is_empty_sequence = is_within<empty_sequence_type>;
inline constexpr auto& is_empty_choice = is_within<empty_choice_type>;
inline constexpr auto& is_anynode = is_within<anynode_type>;
inline constexpr auto& is_anynode_sequence = is_within<anynode_sequence_type>;
inline constexpr auto& is_anynode_plus = is_within<anynode_plus_type>;
inline constexpr auto& is_sorttype = is_within<anyitem_optional_type>;
inline constexpr auto& is_element = is_within<anyelement_type>;

// A subtype of () factors to the one unit (), with the bounds 0 and 0.
factored_units factor_with_units(const schema& types, const model_ptr& type);
factored_type factor(const schema& types, const model_ptr& type);
model_ptr defactor(const factored_type& factored);
// The type of the nodes of `type` together with all their descendants.
model_ptr recfactor(const schema& types, const model_ptr& type);

factored_datatype factor_datatype(const datatype& type);

}  // namespace typeutil
}  // namespace korvu

/*
 * Builds one shared set of type expressions on first use and hands out references to its members.
 * Apart from the empty, none and integer types, they rest on references to groups by name, so they
 * can be dereferenced only in a schema that declares those groups.
 */
#include "types/schema/predefined_types.hpp"

namespace korvu::typeutil {
namespace {

model_ptr reference_to(rgroup_symbol group) { return fmkmodel(TypeRefModel{group}); }

model_ptr repeated(const model_ptr& type, occurrence_range range) {
  return fmkmodel(Occurrence{type, range.min, range.max});
}

// Members are initialised in the order of declaration, so a type must come after those it is built
// from: `parent` needs `document` and `element`, and `parent_plus` needs `parent`.
struct predefined {
  model_ptr empty = fmkmodel(EmptyModel{});
  model_ptr none = fmkmodel(NoneModel{});
  model_ptr integer = fmkmodel(AtomicModel{AtomicInteger});
  model_ptr scalar = reference_to(sym::xs_AnyScalar);
  model_ptr numeric = reference_to(sym::xs_AnyNumeric);
  model_ptr simple = reference_to(sym::xs_AnySimpleType);
  model_ptr element = reference_to(sym::xs_AnyElement);
  model_ptr document = reference_to(sym::xs_AnyDocument);
  model_ptr attribute = reference_to(sym::xs_AnyAttribute);
  model_ptr node = reference_to(sym::xs_AnyNode);
  model_ptr item = reference_to(sym::xs_AnyItem);
  model_ptr parent = fmkmodel(ChoiceModel{document, element});
  model_ptr scalar_optional = repeated(scalar, occurrence::optional);
  model_ptr scalar_plus = repeated(scalar, occurrence::plus);
  model_ptr item_optional = repeated(item, occurrence::optional);
  model_ptr node_star = repeated(node, occurrence::star);
  model_ptr node_plus = repeated(node, occurrence::plus);
  model_ptr parent_plus = repeated(parent, occurrence::plus);
};

// The set is built once, on the first call, and lives until the program ends, so callers may keep
// the references. Each call gives the same node, which same_structure() recognises without a walk.
const predefined& all() {
  static const predefined types;
  return types;
}

}  // namespace

const model_ptr& empty_sequence_type() { return all().empty; }
const model_ptr& empty_choice_type() { return all().none; }
const model_ptr& integer_type() { return all().integer; }
const model_ptr& anyscalar_type() { return all().scalar; }
// Shares the node of anyscalar_type(), so a change to one is a change to both.
const model_ptr& anyatomic_type() { return all().scalar; }
const model_ptr& anynumeric_type() { return all().numeric; }
const model_ptr& anysimpletype_type() { return all().simple; }
const model_ptr& anyelement_type() { return all().element; }
const model_ptr& anydocument_type() { return all().document; }
const model_ptr& anyattribute_type() { return all().attribute; }
const model_ptr& anynode_type() { return all().node; }
const model_ptr& anyitem_type() { return all().item; }
const model_ptr& document_or_element_type() { return all().parent; }
const model_ptr& anyatomic_optional_type() { return all().scalar_optional; }
const model_ptr& anyatomic_sequence_type() { return all().scalar_plus; }
const model_ptr& anyitem_optional_type() { return all().item_optional; }
const model_ptr& anynode_sequence_type() { return all().node_star; }
const model_ptr& anynode_plus_type() { return all().node_plus; }
const model_ptr& document_or_element_plus_type() { return all().parent_plus; }

}  // namespace korvu::typeutil

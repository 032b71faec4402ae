/*
 * Computes more precise result types for certain built-in functions and operators from the types
 * of their arguments. A constant table pairs each name and arity with a typing function and a
 * certainty. The first lookup expands that table into a hash index, and later lookups share the
 * index. A lookup hands back a pointer into the table, or null when there is no rule. The typing
 * functions read their arguments by position without checking how many there are, so they must be
 * called with the arity they are listed under.
 */
#include "types/typing/builtin_rules.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundations/syntax/print_types.hpp"
#include "types/algebra/content_models.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/algebra/subtyping.hpp"
#include "types/algebra/typeutil.hpp"

namespace korvu::typing {
namespace {

using argument_types = std::span<const static_type>;

// () or none, when the argument is one of them; otherwise null.
model_ptr without_items(const schema& types, const model_ptr& argument) {
  // Null tells the caller to go on and factor the argument; the two trivial types are answered
  // here.
  if (typeutil::is_empty_sequence(types, argument)) return typeutil::empty_sequence_type();
  return typeutil::is_empty_choice(types, argument) ? typeutil::empty_choice_type() : nullptr;
}

// Gives the type of the values of one unit, not of a whole sequence. An attribute yields its
// content type. An element does so only when its content is a simple type: with content xs:int it
// gives xs:int, with child elements it gives untyped. A document yields the empty sequence.
model_ptr data_types_fun(const schema& types, const finfo& location, const model_ptr& given) {
  // Two steps are needed: the first follows a reference to a group, the second turns an element or
  // attribute reference into its local form, which the tests below expect.
  model_ptr unit = types.dereference_elem_attr(types.dereference_model(given));
  model_ptr untyped = fmkmodel(AtomicModel{AtomicUntyped}, location);
  if (const auto* attribute = unit->as<LocalAttribute>()) return attribute->content;
  if (const auto* element = unit->as<LocalElement>()) {
    const model_ptr content = schemautil::extract_content_model(types, element->content);
    return subsumption::isSubtype(types, content, typeutil::anysimpletype_type()) ? content
                                                                                  : untyped;
  }
  if (unit->is<TextModel>()) return untyped;
  if (unit->is<DocumentModel>()) return typeutil::empty_sequence_type();
  if (unit->is<AtomicModel>() || unit->is<NoneModel>()) return unit;
  throw error::query(error::Static_Type_Error, location,
                     "Factored type of 'fn:data' argument:\n" + bprintf(print::print_model, given) +
                         " not a prime type");
}

// Factors the argument into units and common bounds, maps each unit to its values, and puts the
// bounds back round their union. For any number of elements with content xs:int the result is
// xs:int with the same bounds.
model_ptr data_type(const schema& types, const finfo& location, argument_types arguments,
                    const model_ptr&) {
  const model_ptr& argument = arguments[0].type;
  if (model_ptr type = without_items(types, argument)) return type;
  const factored_units factored = typeutil::factor_with_units(types, argument);
  std::vector<model_ptr> values;
  for (const model_ptr& unit : factored.units) {
    values.push_back(data_types_fun(types, location, unit));
  }
  return fmkmodel(Occurrence{schemautil::weakunion_types(values), factored.min, factored.max},
                  location);
}

model_ptr copy_type(const schema&, const finfo&, argument_types arguments, const model_ptr&) {
  return arguments[0].type;
}

// Works on the items themselves and does not take their values, so the factored prime type is used
// whole and no unit is converted.
model_ptr distinct_type(const schema& types, const finfo& location, argument_types arguments,
                        const model_ptr&) {
  const model_ptr& argument = arguments[0].type;
  if (model_ptr type = without_items(types, argument)) return type;
  const factored_type factored = typeutil::factor(types, argument);
  return fmkmodel(Occurrence{factored.prime, factored.min, factored.max}, location);
}

// One empty operand makes the whole result empty, whatever the others are. If every operand passes
// is_anynumeric, the declared type loses its occurrence: xs:integer? becomes xs:integer. Otherwise
// the declared type stands.
model_ptr arithmetic_type(const schema& types, const finfo&, argument_types operands,
                          const model_ptr& declared) {
  bool all_single = true;
  for (const static_type& operand : operands) {
    if (typeutil::is_empty_sequence(types, operand.type)) return typeutil::empty_sequence_type();
    all_single &= typeutil::is_anynumeric(types, operand.type);
  }
  return all_single ? typeutil::factor(types, declared).prime : declared;
}

model_ptr unary_arithmetic_type(const schema& types, const finfo&, argument_types operands,
                                const model_ptr& declared) {
  const model_ptr& operand = operands[0].type;
  if (typeutil::is_empty_sequence(types, operand)) return typeutil::empty_sequence_type();
  // A sign does not change the type, so the operand's own type is returned, which can be narrower
  // than the declared one.
  return typeutil::is_anynumeric(types, operand) ? operand : declared;
}

// The signatures promise one number; the averages of nothing are nothing, which only makes the
// type less sure (builtin_certainty::of_average).
model_ptr average_type(const schema&, const finfo&, argument_types, const model_ptr& declared) {
  return declared;
}

struct named_rule {
  std::string_view uri;
  std::string_view local;  // a star stands for each numeric type, and for the generic operator
  // Part of the key, and also the number of arguments that the rule may index.
  std::size_t arity;
  // The index stores the address of this member, which stays valid because the table has static
  // storage.
  builtin_type_rule rule;
};

using enum builtin_certainty;

// Includes "numeric" so that a starred entry also covers the generic operator.
constexpr std::string_view numeric_types[] = {"numeric", "double",  "float",
                                              "decimal", "integer", "int"};

constexpr named_rule rules[] = {
    {namespaces::op_uri, "*-add", 2, {arithmetic_type, of_arithmetic}},
    {namespaces::op_uri, "*-subtract", 2, {arithmetic_type, of_arithmetic}},
    {namespaces::op_uri, "*-multiply", 2, {arithmetic_type, of_arithmetic}},
    {namespaces::op_uri, "*-divide", 2, {arithmetic_type, of_arithmetic}},
    {namespaces::op_uri, "*-mod", 2, {arithmetic_type, of_arithmetic}},
    {namespaces::op_uri, "numeric-idivide", 2, {arithmetic_type, of_arithmetic}},
    {namespaces::op_uri, "*-unary-plus", 1, {unary_arithmetic_type, of_sign}},
    {namespaces::op_uri, "*-unary-minus", 1, {unary_arithmetic_type, of_sign}},
    {namespaces::fn_uri, "data", 1, {data_type, of_values}},
    {namespaces::fn_uri, "copy", 1, {copy_type, of_argument}},
    {namespaces::fn_uri, "distinct-values", 1, {distinct_type, of_items}},
    {namespaces::fn_uri, "distinct-nodes", 1, {distinct_type, of_items}},
    {namespaces::kvu_uri, "docorder", 1, {distinct_type, of_items}},
    {namespaces::kvu_uri, "distinct-docorder", 1, {distinct_type, of_items}},
    {namespaces::fn_uri, "avg-int", 1, {average_type, of_average}},
    {namespaces::fn_uri, "avg-integer", 1, {average_type, of_average}},
    {namespaces::fn_uri, "avg-decimal", 1, {average_type, of_average}},
};

// The table with its stars spelt out, by local name; a name has a rule or two.
struct indexed_rule {
  std::string_view uri;
  std::size_t arity;
  const builtin_type_rule* rule;
};
struct name_hash {
  using is_transparent = void;
  // Together with is_transparent and equal_to<>, this lets the index be searched with a
  // string_view, without building a string for each lookup.
  std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};
using rule_index =
    std::unordered_map<std::string, std::vector<indexed_rule>, name_hash, std::equal_to<>>;

// Entries are appended, not overwritten, so rules that share a local name but differ in namespace
// or arity can stand side by side.
rule_index index_rules() {
  rule_index index;
  for (const named_rule& entry : rules) {
    if (!entry.local.starts_with('*')) {
      index[std::string(entry.local)].push_back({entry.uri, entry.arity, &entry.rule});
      continue;
    }
    for (const std::string_view type : numeric_types) {
      // Only the star is cut off, so the hyphen stays: "*-add" with "integer" gives "integer-add".
      const std::string local = std::string(type) + std::string(entry.local.substr(1));
      index[local].push_back({entry.uri, entry.arity, &entry.rule});
    }
  }
  return index;
}

}  // namespace

const builtin_type_rule* lookup_bltin_fctn_type_rule(const rqname& name, std::size_t arity) {
  // Built once, on the first call; the language makes that initialisation safe when threads race
  // to it.
  static const rule_index index = index_rules();
  // A wildcard namespace names no particular function, so it is turned away before its text is
  // compared.
  if (name.uri.is_wildcard) return nullptr;
  const auto found = index.find(std::string_view(name.local));
  if (found == index.end()) return nullptr;
  for (const indexed_rule& each : found->second) {
    // The local name alone is not enough: a function of the same name in another namespace, or
    // with another number of arguments, must not receive this rule.
    if (each.arity == arity && each.uri == name.uri.text) return each.rule;
  }
  return nullptr;
}

}  // namespace korvu::typing

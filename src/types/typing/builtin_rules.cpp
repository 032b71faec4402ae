#include "types/typing/builtin_rules.hpp"

#include <string>
#include <unordered_map>

#include "foundations/syntax/print_types.hpp"
#include "types/algebra/content_models.hpp"
#include "types/algebra/schemautil.hpp"
#include "types/algebra/subtyping.hpp"
#include "types/algebra/typeutil.hpp"
#include "types/typing/commontype.hpp"

namespace korvu::typing {
namespace {

using argument_types = std::span<const static_type>;

// () or none, when the argument is one of them; otherwise null.
model_ptr without_items(const schema& types, const model_ptr& argument) {
  if (typeutil::is_empty_sequence(types, argument)) return typeutil::empty_sequence_type();
  return typeutil::is_empty_choice(types, argument) ? typeutil::empty_choice_type() : nullptr;
}

model_ptr data_types_fun(const schema& types, const finfo& location, const model_ptr& given) {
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

static_type data_type(const schema& types, const finfo& location, argument_types arguments,
                      const static_type& declared) {
  const static_type& argument = arguments[0];
  if (model_ptr type = without_items(types, argument.type)) return {type, argument.is_certain};

  const factored_units factored = typeutil::factor_with_units(types, argument.type);
  std::vector<model_ptr> values;
  bool reads_content = false;
  for (const model_ptr& unit : factored.units) {
    values.push_back(data_types_fun(types, location, unit));
    reads_content |= schemautil::is_complex_node(unit);
  }
  const model_ptr type = fmkmodel(
      Occurrence{schemautil::weakunion_types(values), factored.min, factored.max}, location);
  // An element may be empty, and a node may bear a value that its type does not show.
  if (argument.is_certain && !reads_content) return {type, true};
  return {type, commontype::includes(types, type, declared.type)};
}

static_type copy_type(const schema&, const finfo&, argument_types arguments, const static_type&) {
  return arguments[0];
}

static_type distinct_type(const schema& types, const finfo& location, argument_types arguments,
                          const static_type&) {
  const static_type& argument = arguments[0];
  if (model_ptr type = without_items(types, argument.type)) return {type, argument.is_certain};
  const factored_type factored = typeutil::factor(types, argument.type);
  return {fmkmodel(Occurrence{factored.prime, factored.min, factored.max}, location),
          argument.is_certain};
}

static_type arithmetic_type(const schema& types, const finfo&, argument_types operands,
                            const static_type& declared) {
  bool all_single = true;
  bool all_certain = declared.is_certain;
  for (const static_type& operand : operands) {
    if (typeutil::is_empty_sequence(types, operand.type)) {
      return {typeutil::empty_sequence_type(), operand.is_certain};
    }
    all_single &= typeutil::is_anynumeric(types, operand.type);
    all_certain &= operand.is_certain;
  }
  if (!all_single) return declared;
  return {typeutil::factor(types, declared.type).prime, all_certain};
}

static_type unary_arithmetic_type(const schema& types, const finfo&, argument_types operands,
                                  const static_type& declared) {
  const static_type& operand = operands[0];
  if (typeutil::is_empty_sequence(types, operand.type)) {
    return {typeutil::empty_sequence_type(), operand.is_certain};
  }
  if (!typeutil::is_anynumeric(types, operand.type)) return declared;
  // A variant for a wider type promotes its operand, and returns that type.
  const model_ptr returned = typeutil::factor(types, declared.type).prime;
  return {operand.type, operand.is_certain && commontype::includes(types, operand.type, returned)};
}

// The signatures promise one number, but the exact averages of nothing are nothing.
static_type average_type(const schema& types, const finfo&, argument_types arguments,
                         const static_type& declared) {
  const bool has_items =
      arguments[0].is_certain && typeutil::factor(types, arguments[0].type).min > 0;
  return {declared.type, declared.is_certain && has_items};
}

struct named_rule {
  std::string_view uri;
  std::string_view local;  // a star stands for each numeric type, and for the generic operator
  std::size_t arity;
  builtin_type_rule rule;
};

constexpr std::string_view numeric_types[] = {"numeric", "double",  "float",
                                              "decimal", "integer", "int"};

constexpr named_rule rules[] = {
    {namespaces::op_uri, "*-add", 2, arithmetic_type},
    {namespaces::op_uri, "*-subtract", 2, arithmetic_type},
    {namespaces::op_uri, "*-multiply", 2, arithmetic_type},
    {namespaces::op_uri, "*-divide", 2, arithmetic_type},
    {namespaces::op_uri, "*-mod", 2, arithmetic_type},
    {namespaces::op_uri, "numeric-idivide", 2, arithmetic_type},
    {namespaces::op_uri, "*-unary-plus", 1, unary_arithmetic_type},
    {namespaces::op_uri, "*-unary-minus", 1, unary_arithmetic_type},
    {namespaces::fn_uri, "data", 1, data_type},
    {namespaces::fn_uri, "copy", 1, copy_type},
    {namespaces::fn_uri, "distinct-values", 1, distinct_type},
    {namespaces::fn_uri, "distinct-nodes", 1, distinct_type},
    {namespaces::kvu_uri, "docorder", 1, distinct_type},
    {namespaces::kvu_uri, "distinct-docorder", 1, distinct_type},
    {namespaces::fn_uri, "avg-int", 1, average_type},
    {namespaces::fn_uri, "avg-integer", 1, average_type},
    {namespaces::fn_uri, "avg-decimal", 1, average_type},
};

// The table with its stars spelt out, by name and arity.
using rule_index = std::unordered_map<std::string, builtin_type_rule>;

std::string key_of(std::string_view uri, std::string_view local, std::size_t arity) {
  return std::string(uri) + ' ' + std::string(local) + ' ' + std::to_string(arity);
}

rule_index index_rules() {
  rule_index index;
  for (const named_rule& entry : rules) {
    if (!entry.local.starts_with('*')) {
      index.emplace(key_of(entry.uri, entry.local, entry.arity), entry.rule);
      continue;
    }
    for (const std::string_view type : numeric_types) {
      const std::string local = std::string(type) + std::string(entry.local.substr(1));
      index.emplace(key_of(entry.uri, local, entry.arity), entry.rule);
    }
  }
  return index;
}

}  // namespace

builtin_type_rule lookup_bltin_fctn_type_rule(const rqname& name, std::size_t arity) {
  static const rule_index index = index_rules();
  if (name.uri.is_wildcard) return nullptr;
  const auto found = index.find(key_of(name.uri.text, name.local, arity));
  return found == index.end() ? nullptr : found->second;
}

}  // namespace korvu::typing

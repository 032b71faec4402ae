#include "types/typing/builtin_rules.hpp"

#include <algorithm>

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

builtin_type_rule operator_rule(std::string_view local, std::size_t arity) {
  constexpr std::string_view families[] = {"numeric", "double",  "float",
                                           "decimal", "integer", "int"};
  constexpr std::string_view binary[] = {"add", "subtract", "multiply", "divide", "mod"};
  constexpr std::string_view unary[] = {"unary-plus", "unary-minus"};
  const auto among = [](std::span<const std::string_view> words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };

  const std::size_t hyphen = local.find('-');
  if (hyphen == std::string_view::npos || !among(families, local.substr(0, hyphen))) return nullptr;
  const std::string_view operation = local.substr(hyphen + 1);
  if (arity == 2 && (among(binary, operation) || local == "numeric-idivide"))
    return arithmetic_type;
  return arity == 1 && among(unary, operation) ? unary_arithmetic_type : nullptr;
}

struct named_rule {
  std::string_view uri;
  std::string_view local;
  builtin_type_rule rule;
};

constexpr named_rule rules_of_one_argument[] = {
    {namespaces::fn_uri, "data", data_type},
    {namespaces::fn_uri, "copy", copy_type},
    {namespaces::fn_uri, "distinct-values", distinct_type},
    {namespaces::fn_uri, "distinct-nodes", distinct_type},
    {namespaces::kvu_uri, "docorder", distinct_type},
    {namespaces::kvu_uri, "distinct-docorder", distinct_type},
    {namespaces::fn_uri, "avg-int", average_type},
    {namespaces::fn_uri, "avg-integer", average_type},
    {namespaces::fn_uri, "avg-decimal", average_type},
};

}  // namespace

builtin_type_rule lookup_bltin_fctn_type_rule(const rqname& name, std::size_t arity) {
  if (name.uri.text == namespaces::op_uri) return operator_rule(name.local, arity);
  for (const named_rule& entry : rules_of_one_argument) {
    if (arity == 1 && name.is(entry.uri, entry.local)) return entry.rule;
  }
  return nullptr;
}

}  // namespace korvu::typing

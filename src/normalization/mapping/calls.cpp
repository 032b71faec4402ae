// Function calls. A few functions are implemented or completed here; for all others, the signature
// decides which arguments are atomised.
#include <array>

#include "foundations/names/resolve.hpp"
#include "normalization/mapping/expression_mapper.hpp"
#include "normalization/mapping/fresh_variables.hpp"
#include "normalization/mapping/mapping.hpp"
#include "types/algebra/typeutil.hpp"

namespace korvu {
namespace {

using maputil::core_builder;
using namespaces::fn_uri;
using namespaces::kvu_uri;
using namespaces::op_uri;

// Only a named type needs the subtype test, which is too dear to run for every argument.
bool takes_atomic_values(const schema& types, const declared_type& parameter) {
  const datatype_kind& kind = parameter.declared.kind;
  if (std::holds_alternative<TypeRef>(kind))
    return typeutil::is_anysimpletype(types, parameter.type);
  return holds_only_atomic_values(kind);
}

// Holds references only, so it must not outlive the call being mapped. The arguments are already
// core expressions when a handler sees them.
struct call_site {
  const core_builder& build;
  const typing_env& typing;
  const rqname& function;
  const cexpr_list& arguments;

  // `actual` may differ from `arguments`. The signature is looked up by the size of `actual`, so
  // string() completed with the context item is mapped as a call with one argument.
  cexpr_ptr ordinary(const cexpr_list& actual) const {
    return maputil::map_function_app(function, actual, build.origin(), build.loc(), typing);
  }
};

// Folds from the left into calls of two arguments: concat(a, b) becomes concat(concat(start, a),
// b), where start is a default atomic_value. However many arguments are written, no signature for
// another count is looked up.
cexpr_ptr map_concat(const call_site& call) {
  cexpr_ptr joined = call.build.make<CLiteral>(atomic_value());
  for (const cexpr_ptr& argument : call.arguments) joined = call.ordinary({joined, argument});
  return joined;
}

// The variable is a template argument so that each instance is a plain function that fits
// `special_functions`. The call itself vanishes: position() becomes a reference to the variable.
template <const uqname& (*Variable)()>
cexpr_ptr map_context_variable(const call_site& call) {
  return call.build.var(Variable());
}

// The context item goes in front of the written arguments: lang(x) is mapped as lang(dot, x).
cexpr_ptr map_with_context_item(const call_site& call) {
  cexpr_list arguments{call.build.var(kvu_dot())};
  arguments.insert(arguments.end(), call.arguments.begin(), call.arguments.end());
  return call.ordinary(arguments);
}

// The argument stays in place, where projection looks for a literal URI.
cexpr_ptr map_direct_call(const call_site& call) {
  return call.build.make<CCall>(call.function, call.arguments);
}

cexpr_ptr map_error(const call_site& call) {
  if (!call.arguments.empty()) return call.build.make<CError>(call.arguments[0]);
  return call.build.make<CError>(core_builder(nullptr, call.build.loc()).make<CEmpty>());
}

// Goes round map_function_app, so the operand reaches fn:boolean without being atomised.
cexpr_ptr map_not(const call_site& call) {
  return call.build.fn("not", {call.build.effective_boolean_value(call.arguments[0])});
}

cexpr_ptr map_keyref(const call_site& call) {
  const auto* key = call.arguments[0]->as<CLiteral>();
  if (!key || key->value.type() != AtomicString) {
    throw error::query(error::Parameter_Mismatch,
                       "kvu:key-ref first parameter must be a string literal");
  }
  return call.build.make<CKeyRef>(std::string(key->value.text()), call.arguments[1]);
}

cexpr_ptr map_concatenate(const call_site& call) {
  return call.build.map_to_sequence(call.arguments);
}

cexpr_ptr map_constructor_function(const call_site& call) {
  const std::string name = namespaces::string_of_rqname(call.function);
  if (call.arguments.size() != 1) {
    throw error::incorrect_arg_count(name, call.arguments.size(), 1, call.build.loc());
  }
  // The prefix is fixed, so a name in either of the two schema namespaces finds the same built-in
  // type.
  const auto type = datatypes::lookup_bltin_type({namespace_prefix("xsd"), call.function.local});
  if (!type) {
    throw error::query(error::Mapping_Failure,
                       name + " used in constructor is not a built-in simple type");
  }
  return call.build.map_to_cast(call.arguments[0], fmkmodel(AtomicModel{*type}, call.build.loc()));
}

struct special_function {
  std::string_view uri;
  std::string_view local;
  std::optional<std::size_t> arity;  // absent: any
  cexpr_ptr (*map)(const call_site&);
};

// The handlers index `arguments` without testing the count, so the arity given here is what guards
// them. A call with another count, such as string(x), falls through to the general rules.
constexpr auto special_functions = std::to_array<special_function>({
    {fn_uri, "concat", std::nullopt, map_concat},
    {fn_uri, "context-item", 0, map_context_variable<kvu_dot>},
    {fn_uri, "document", 1, map_direct_call},
    {fn_uri, "error", 0, map_error},
    {fn_uri, "error", 1, map_error},
    {fn_uri, "lang", 1, map_with_context_item},
    {fn_uri, "last", 0, map_context_variable<kvu_last>},
    {fn_uri, "local-name", 0, map_with_context_item},
    {fn_uri, "name", 0, map_with_context_item},
    {fn_uri, "namespace-uri", 0, map_with_context_item},
    {fn_uri, "not", 1, map_not},
    {fn_uri, "position", 0, map_context_variable<kvu_position>},
    {fn_uri, "string", 0, map_with_context_item},
    {kvu_uri, "document-sax", 1, map_direct_call},
    {kvu_uri, "keyref", 2, map_keyref},
    {op_uri, "concatenate", 2, map_concatenate},
});

cexpr_ptr map_eapp(const call_site& call) {
  for (const special_function& special : special_functions) {
    if (call.function.is(special.uri, special.local) &&
        special.arity.value_or(call.arguments.size()) == call.arguments.size()) {
      return special.map(call);
    }
  }
  const std::string& uri = call.function.uri.text;
  if (uri == namespaces::xs_uri || uri == namespaces::xsd_uri) {
    return map_constructor_function(call);
  }
  return call.ordinary(call.arguments);
}

}  // namespace

// Binds each argument to a fresh variable around the call: f(a, b) becomes let v1 := a return let
// v2 := b return f(v1, v2), with fn:data around a or b where the parameter takes only atomic
// values. The variables are drawn in argument order, before the lets are built.
cexpr_ptr maputil::map_function_app(const rqname& function, const cexpr_list& arguments,
                                    const expr_ptr& origin, const finfo& loc,
                                    const typing_env& typing) {
  const signature& types = typing.getfctn(loc, function, arguments.size());
  const core_builder build(origin, loc);
  cexpr_list variables;
  variables.reserve(arguments.size());
  while (variables.size() < arguments.size()) variables.push_back(build.var(gen_new_var()));
  skip_new_var();

  cexpr_ptr body = build.make<CCall>(function, variables);
  // Runs from the last argument to the first, so that the first ends up outermost. With two
  // arguments `i` takes 1, then 0; with none the bare call is returned.
  for (std::size_t i = arguments.size(); i-- > 0;) {
    const bool is_atomized = takes_atomic_values(typing.schemaenv(), types.parameters[i]);
    body = build.let(variables[i]->as<CVar>()->name,
                     is_atomized ? build.fn_data(arguments[i]) : arguments[i], std::move(body));
  }
  return body;
}

namespace mapping {

cexpr_ptr expression_mapper::map(const core_builder& build, const Call& source) const {
  const rqname function = resolve::resolve_function_qname(namespaces_, source.name);
  return map_eapp({build, typing_, function, map_expr_list(source.arguments)});
}

// `1 to 3` becomes a call of op:to with two bound arguments, so the signature of op:to decides
// whether the bounds are atomised. The braces make sure that `from` is mapped before `to`.
cexpr_ptr expression_mapper::map(const core_builder& build, const Range& source) const {
  const cexpr_list bounds{map_expr(source.from), map_expr(source.to)};
  return maputil::map_function_app(namespaces::op_name("to"), bounds, build.origin(), build.loc(),
                                   typing_);
}

}  // namespace mapping
}  // namespace korvu

// Modules: the context declarations and the schema come first, then the signatures, so that every
// expression sees all of them wherever they were written.
#include "normalization/mapping/mapping.hpp"

#include "foundations/names/resolve.hpp"
#include "foundations/overloaded.hpp"
#include "normalization/mapping/expression_mapper.hpp"
#include "normalization/mapping/fresh_variables.hpp"
#include "types/schema/compilation.hpp"
#include "types/schema/schema_import.hpp"
#include "types/schema/sequence_types.hpp"

namespace korvu::mapping {
namespace {

// Has three effects on the context: the prefix is bound to the schema's target namespace, that
// namespace is registered as a schema namespace, and the declarations are put ahead of those
// imported earlier, in their own order.
void import_schema(static_context& context, const namespace_prefix& prefix,
                   const std::string& location) {
  const imported_schema imported =
      schemamapping::map_xml_schema(prefix, parseutil::parseXML(location));
  context.namespaces = context.namespaces.add_ns(prefix, imported.target_namespace)
                           .add_schema_ns(imported.target_namespace);
  context.imported.insert(context.imported.begin(), imported.declarations.begin(),
                          imported.declarations.end());
}

// Declarations are applied one at a time, each to the environment its predecessors left. The
// default namespaces for elements and functions are bindings too, under reserved prefixes, and a
// default schema import is an import under the element one.
void map_context_decl(static_context& context, const context_decl& declaration) {
  const auto bind = [&](const namespace_prefix& prefix, const namespace_uri& uri) {
    context.namespaces = context.namespaces.add_ns(prefix, uri);
  };
  match(
      declaration.desc, [&](const NamespaceDecl& d) { bind(namespace_prefix(d.prefix), d.uri); },
      [&](const DefaultElementNamespaceDecl& d) { bind(DefaultElementPrefix, d.uri); },
      [&](const DefaultFunctionNamespaceDecl& d) { bind(DefaultFunctionPrefix, d.uri); },
      [&](const DefaultSchemaImport& d) {
        import_schema(context, DefaultElementPrefix, d.location);
      },
      [&](const SchemaImport& d) {
        if (!d.prefix) {
          throw error::query(error::Prototype_Error,
                             "Schema import without a namespace prefix not implemented yet.");
        }
        import_schema(context, namespace_prefix(*d.prefix), d.location);
      });
}

schema map_sort(const static_context& context, schema types, std::span<const sort_decl> own) {
  // Imported declarations go before the module's own, and both are added to the schema that was
  // passed in.
  std::vector<sort_decl> declarations = context.imported;
  declarations.insert(declarations.end(), own.begin(), own.end());
  create_schema_with_env(context.namespaces, types, std::nullopt, std::nullopt, declarations);
  // Running this here raises schema errors before any signature or expression is mapped against
  // the schema.
  compile_schema(types);  // for its errors
  return types;
}

// A definition that has no body yet.
cfunction_def map_function_signature(const nsenv& namespaces, const schema& types,
                                     const function_def& source) {
  // Keeps the resolved type together with its model, so both are derived from one resolution of
  // the names.
  const auto map_type = [&](const datatype& written) {
    const datatype resolved = resolve_datatype(namespaces, types, written);
    return declared_type{resolved, map_resolved_datatype_to_model(resolved)};
  };
  cfunction_def function{resolve::resolve_function_qname(namespaces, source.name),
                         {{}, map_type(source.result_type)},
                         CSignatureOnly{},
                         source.loc};
  function.types.parameters.reserve(source.parameter_types.size());
  for (const datatype& type : source.parameter_types) {
    function.types.parameters.push_back(map_type(type));
  }
  return function;
}

void map_function_body(const expression_mapper& mapper, const function_def& source,
                       cfunction_def& function) {
  if (const auto* defined = std::get_if<DefinedFunction>(&source.body)) {
    // The body is mapped in its own statement so that the variable for the result check is drawn
    // after all the variables inside the body.
    cexpr_ptr body = mapper.map_expr(defined->body);
    // The body is wrapped in a check against the declared result type, as resolved in the
    // signature.
    function.body = CDefinedFunction{
        defined->parameters,
        core_builder(defined->body)
            .checked(maputil::gen_new_var(), function.types.result.declared, std::move(body))};
  }
  // Fails for a function that is defined twice.
  mapper.typing().getfctn(source.loc, function.name, source.parameter_types.size());
}

cstatement map_statement(const expression_mapper& mapper, const statement& source) {
  return match(
      source.desc,
      [&](const expr_ptr& expression) {
        return cstatement{mapper.map_expr(expression), source.loc};
      },
      [&](const update_ptr& change) {
        return cstatement{mapper.map_update(change), source.loc};
      });
}

// This order fixes the numbers of the fresh variables.
void map_expressions(const expression_mapper& mapper, const query_module& source,
                     core_module& module) {
  // The walk takes statements, keys, variables and then function bodies, whatever their order in
  // the source. Moving one of these loops would renumber the variables in printed core forms.
  for (const statement& each : source.statements) {
    module.statements.push_back(map_statement(mapper, each));
  }
  for (const key_def& key : source.keys) {
    // A braced list is evaluated from left to right, so the nodes of a key are mapped before its
    // value.
    module.keys.push_back(
        {key.name, mapper.map_expr(key.nodes), mapper.map_expr(key.value), key.loc});
  }
  for (const var_decl& variable : source.variables) {
    module.variables.push_back({variable.name, mapper.map_expr(variable.value), variable.loc});
  }
  // Source functions and core functions are paired by index. This relies on the caller having
  // added one signature for each source function, in the same order.
  for (std::size_t i = 0; i < source.functions.size(); ++i) {
    map_function_body(mapper, source.functions[i], module.functions[i]);
  }
}

// Starts from an empty namespace environment and a typing environment over a default-constructed
// schema.
context_prolog map_standalone(const query_module& source) {
  return mapFXQueryWithEnv(source, nsenv::empty_nsenv(), typing_env::generate_tenv(schema(), {}));
}

}  // namespace

static_context map_context(std::span<const context_decl> declarations, const nsenv& namespaces) {
  static_context context{namespaces, {}};
  for (const context_decl& declaration : declarations) map_context_decl(context, declaration);
  return context;
}

context_prolog mapFXQueryWithEnv(const query_module& source, const nsenv& namespaces,
                                 const typing_env& typing) {
  // The steps build on each other: namespaces and imports are needed to resolve the schema's
  // names, the schema to resolve the signatures, and the signatures to map the expressions.
  const static_context context = map_context(source.context_decls, namespaces);
  const schema types = map_sort(context, typing.schemaenv(), source.sort_decls);
  core_module module;
  module.functions.reserve(source.functions.size());
  for (const function_def& function : source.functions) {
    module.functions.push_back(map_function_signature(context.namespaces, types, function));
  }
  // Generated while the module holds signatures only. A body that calls a function declared
  // further down, or itself, therefore finds the signature it needs.
  const typing_env extended = typing.generate_tenv_with_tenv(types, module);
  map_expressions({context.namespaces, extended}, source, module);
  return {context.namespaces, extended, std::move(module)};
}

normalized_query mapFXQuery(const query_module& source) {
  context_prolog mapped = map_standalone(source);
  // Only the schema is taken from the typing environment; the rest of that environment is not part
  // of the result.
  return {std::move(mapped.namespaces), mapped.typing.schemaenv(), std::move(mapped.module)};
}

// Only statements are refused. Declarations of functions, variables, keys and types pass.
void check_prolog(const query_module& source) {
  if (!source.statements.empty()) {
    throw error::query(error::Mapping_Failure, "Context contains some expressions...");
  }
}

context_prolog map_prolog(const query_module& source) {
  // Checked first, so a module with statements fails before any of its imports are read.
  check_prolog(source);
  return map_standalone(source);
}

context_prolog map_extension(const context_prolog& base, const query_module& source) {
  // The environments need no merging afterwards, since this call already starts from those of the
  // base. Only the lists of the core module are joined.
  context_prolog extended = mapFXQueryWithEnv(source, base.namespaces, base.typing);
  const auto prepend = [](auto& own, const auto& inherited) {
    // Inserting at the front keeps both orders: functions f, g in the base and h in the source
    // give f, g, h. The base is only read.
    own.insert(own.begin(), inherited.begin(), inherited.end());
  };
  prepend(extended.module.functions, base.module.functions);
  prepend(extended.module.variables, base.module.variables);
  prepend(extended.module.keys, base.module.keys);
  prepend(extended.module.statements, base.module.statements);
  return extended;
}

cexpr_ptr map_expr(const nsenv& namespaces, const typing_env& typing, const expr_ptr& source) {
  // A mapper is made for this call alone, but the counter of fresh variables runs on, so mapping
  // the same expression twice can give different numbers.
  return expression_mapper(namespaces, typing).map_expr(source);
}

cupdate map_update(const nsenv& namespaces, const typing_env& typing, const update_ptr& source) {
  return expression_mapper(namespaces, typing).map_update(source);
}

}  // namespace korvu::mapping

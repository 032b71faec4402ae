// Prints the declarations of a query module, so that its printed form reads back to the same query.
//
// The grammar wants the namespace, schema, type and variable declarations before the functions,
// and mixes nothing else in, so each kind is printed as a block in that order. A block keeps the
// order of the source: a later namespace declaration hides an earlier one, and a global variable
// sees those before it. Namespaces come first because every other declaration may use them.
#include "foundations/overloaded.hpp"
#include "foundations/syntax/print_leaves.hpp"
#include "foundations/syntax/print_surface.hpp"
#include "foundations/syntax/print_types.hpp"

namespace korvu::print {
namespace {

void print_prefix(formatter& out, const std::string& prefix) {
  print_uqname_escape(out, {DefaultElementPrefix, prefix});
}

void print_context_decl(formatter& out, const context_decl& declaration) {
  match(
      declaration.desc,
      [&](const NamespaceDecl& d) {
        out.print("declare namespace %a = %s", with(print_prefix, d.prefix),
                  string_literal(d.uri.text));
      },
      [&](const DefaultElementNamespaceDecl& d) {
        out.print("default element namespace = %s", string_literal(d.uri.text));
      },
      [&](const DefaultFunctionNamespaceDecl& d) {
        out.print("default function namespace = %s", string_literal(d.uri.text));
      },
      [&](const SchemaImport& d) {
        if (d.prefix) out.print("import schema namespace %a = ", with(print_prefix, *d.prefix));
        if (!d.prefix) out.text("import schema ");
        out.text(string_literal(d.location));
      },
      [&](const DefaultSchemaImport& d) {
        out.print("import schema default element namespace = %s", string_literal(d.location));
      });
}

// A comma list, which function bodies have to put in parentheses.
void print_braced_list(formatter& out, const expr_ptr& value) {
  out.print("{@ %a@;<1 -2>}", with(print_expr, value));
}

void print_var_decl(formatter& out, const var_decl& declaration) {
  out.print("@[<hv 2>define global %a %a@]", with(print_variable, declaration.name),
            with(print_braced_list, declaration.value));
}

void print_key_def(formatter& out, const key_def& key) {
  out.print("@[<hv 2>define key %s %a@ %a@]", string_literal(key.name),
            with(print_braced_list, key.nodes), with(print_braced_list, key.value));
}

// What a function without a declared result returns.
bool is_any_items(const datatype& type) {
  const auto* named = std::get_if<TypeRef>(&type.kind);
  return named && named->name == group_symbol(sym::xs_AnyItem) && type.occurs == occurrence::star;
}

void print_parameters(formatter& out, const function_def& function, const DefinedFunction& body) {
  for (std::size_t i = 0; i < body.parameters.size(); ++i) {
    if (i > 0) out.print(",@ ");
    out.print("%a as %a", with(print_variable, body.parameters[i]),
              with(print_datatype, function.parameter_types[i]));
  }
}

void print_function_def(formatter& out, const function_def& function) {
  match(
      function.body,
      [&](const DefinedFunction& defined) {
        out.print("@[<hv 2>define function %a(@[<hov 0>%a@])", with(print_uqname, function.name),
                  with(print_parameters, function, defined));
        if (!is_any_items(function.result_type)) {
          out.print(" as %a", with(print_datatype, function.result_type));
        }
        out.print(" {@ %a@;<1 -2>}@]", with(print_single_expr, defined.body));
      },
      [&](SignatureOnly) {
        const auto print_types = [&](formatter& target) {
          print_comma_separated(target, function.parameter_types, print_datatype);
        };
        out.print("@[<hv 2>define function signature %a(@[<hov 0>%a@]) as (%a)@]",
                  with(print_uqname, function.name), print_types,
                  with(print_datatype, function.result_type));
      });
}

template <typename Declaration>
void print_each(formatter& out, const std::vector<Declaration>& declarations,
                void (*print_one)(formatter&, const Declaration&)) {
  for (const Declaration& declaration : declarations)
    out.print("%a@\n", with(print_one, declaration));
}

}  // namespace

void print_prolog(formatter& out, const query_module& module) {
  print_each(out, module.context_decls, print_context_decl);
  print_each(out, module.sort_decls, print_sort_decl);
  print_each(out, module.variables, print_var_decl);
  print_each(out, module.keys, print_key_def);
  print_each(out, module.functions, print_function_def);
  const bool has_declarations = !module.context_decls.empty() || !module.sort_decls.empty() ||
                                !module.variables.empty() || !module.keys.empty() ||
                                !module.functions.empty();
  if (has_declarations) out.force_newline();
}

}  // namespace korvu::print

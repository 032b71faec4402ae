// The core printer knows no precedence: each form carries its own parentheses.
#include "foundations/syntax/print_core.hpp"

#include "foundations/conf.hpp"
#include "foundations/error.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/syntax/print_leaves.hpp"
#include "foundations/syntax/print_types.hpp"
#include "foundations/syntax/print_updates.hpp"

namespace korvu::print {
namespace {

auto core(const cexpr_ptr& expression) { return with(print_cexpr, expression); }

void print_dollar_name(formatter& out, const uqname& name) {
  out.print("$%a", with(print_uqname, name));
}

// The variable of a for, a let or a quantifier, with its declared type.
template <typename Binder>
auto bound_variable(const Binder& binder) {
  return [&binder](formatter& out) {
    print_dollar_name(out, binder.variable);
    print_optdatatype(out, binder.type);
  };
}

// Each item but the first opens a box that also holds the items after it.
template <typename Items, typename Printer>
void print_nested_list(formatter& out, const Items& items, Printer print_item) {
  for (const auto& item : items) {
    if (&item != &items.front()) out.print(",@ @[");
    out.print("(@[%a@])", with(print_item, item));
  }
  for (std::size_t opened = 1; opened < items.size(); ++opened) out.close();
}

void print_clause(formatter& out, formatter::printer head, const cexpr_ptr& value,
                  formatter::printer body) {
  out.print("@[<hv 2>%a (@,%a@;<0 -2>)@]@;<1 0>@[<hv 2>return@;<1 0>%a@]", head, core(value), body);
}

void print_for_tuple(formatter& out, const uqname& variable, const cexpr_ptr& input,
                     formatter::printer body) {
  const auto head = [&](formatter& target) {
    target.print("for-tuple %a in", with(print_dollar_name, variable));
  };
  print_clause(out, head, input, body);
}

void print_constructor(formatter& out, std::string_view keyword, formatter::printer name,
                       const cexpr_ptr& content) {
  if (content->is<CEmpty>()) return out.print("%s %a {}", keyword, name);
  out.print("@[<hv 2>%s %a {@,%a@;<0 -2>@]}", keyword, name, core(content));
}

void print_computed_constructor(formatter& out, std::string_view keyword, const cexpr_ptr& name,
                                const cexpr_ptr& content) {
  out.print("@[<hv 2>%s {@,%a@;<0 -2>@]} ", keyword, core(name));
  if (content->is<CEmpty>()) return out.text("{}");
  out.print("@[<hv 2>{@,%a@;<0 -2>@]}", core(content));
}

template <typename Conversion>
void print_conversion(formatter& out, std::string_view keyword, const Conversion& node) {
  out.print("@[<hv 2>%s as %a (@,%a@;<0 -2>)@]", keyword, with(print_model, node.type),
            core(node.operand));
}

template <typename Assertion>
void print_assertion(formatter& out, std::string_view sign, const Assertion& node) {
  out.print("@[<hv 2>assert as (@,%a@ %s@ %a@;<0 -2>)@]", with(print_model, node.left), sign,
            with(print_model, node.right));
}

void print_kind(formatter& out, const CEmpty&) { out.text("()"); }

void print_kind(formatter& out, const CSort& node) {
  out.print("{-- %s in --} (@[%a@]) @[%s@] sort by (@[%a@] @[%s@] @[%s@])",
            namespaces::string_of_uqname(node.variable), core(node.input),
            string_of_stablekind(node.stability), core(node.key),
            string_of_sortkind(node.direction), string_of_emptysortkind(node.empty_order));
}

void print_kind(formatter& out, const CUnordered& node) {
  out.print("unordered (@[%a@])", core(node.operand));
}

void print_kind(formatter& out, const CFor& node) {
  const auto head = [&](formatter& target) {
    target.print("for %a", bound_variable(node));
    if (node.position) target.print(" at %a", with(print_dollar_name, *node.position));
    target.text(" in");
  };
  print_clause(out, head, node.input, core(node.body));
}

void print_kind(formatter& out, const CLet& node) {
  const auto head = [&](formatter& target) { target.print("let %a :=", bound_variable(node)); };
  print_clause(out, head, node.value, core(node.body));
}

void print_kind(formatter& out, const CIf& node) {
  out.print("@[<hv 2>if (@,%a@;<0 -2>)@]@;<1 0>", core(node.condition));
  out.print("@[<hv 2>then (@,%a@;<0 -2>)@]@;<1 0>", core(node.then_branch));
  out.print("@[<hv 2>else (@,%a@;<0 -2>)@]", core(node.else_branch));
}

void print_kind(formatter& out, const CTypeswitch& node) {
  out.print("@[<hv 2>typeswitch@,(%a)@;", core(node.operand));
  for (const auto& clause : node.cases) {
    out.open(box_kind::plain);
    print_pattern(out, clause.test, clause.variable, print_dollar_name);
    out.print("@] return@;<1 2>@[%a@]@;@[", core(clause.body));
  }
  for (std::size_t opened = 0; opened <= node.cases.size(); ++opened) out.close();
}

void print_kind(formatter& out, const CVar& node) { print_dollar_name(out, node.name); }

void print_kind(formatter& out, const CLiteral& node) { out.text(string_of_baseval(node.value)); }

void print_kind(formatter& out, const CDocument& node) {
  out.print("document { @[%a@] }", core(node.content));
}

void print_kind(formatter& out, const CPI& node) {
  out.print("<?%s %s?>", node.target, node.content);
}

void print_kind(formatter& out, const CComment& node) { out.print("<!--%s-->", node.text); }

void print_kind(formatter& out, const CTextLiteral& node) {
  out.print("text { \"%s\" }", node.text);
}

void print_kind(formatter& out, const CText& node) {
  out.print("text { @[%a@] }", core(node.content));
}

void print_kind(formatter& out, const CCall& node) {
  out.print("%a(@[", with(print_rqname, node.name));
  print_nested_list(out, node.arguments, print_cexpr);
  out.print("@])");
}

void print_kind(formatter& out, const CSequence& node) {
  out.print("%a,@ ", core(node.first));
  print_cexpr(out, node.second);
}

void print_kind(formatter& out, const CElement& node) {
  print_constructor(out, "element", with(print_elem_symbol, node.name), node.content);
}

void print_kind(formatter& out, const CComputedElement& node) {
  print_computed_constructor(out, "element", node.name, node.content);
}

void print_kind(formatter& out, const CAttribute& node) {
  print_constructor(out, "attribute", with(print_attr_symbol, node.name), node.content);
}

void print_kind(formatter& out, const CComputedAttribute& node) {
  print_computed_constructor(out, "attribute", node.name, node.content);
}

void print_kind(formatter& out, const CError& node) {
  out.print("@[<hv 2>xf:error(@,%a@;<0 -2>)@]", core(node.operand));
}

void print_kind(formatter& out, const CTreat& node) { print_conversion(out, "treat", node); }
void print_kind(formatter& out, const CValidate& node) { print_conversion(out, "validate", node); }
void print_kind(formatter& out, const CCast& node) { print_conversion(out, "cast", node); }

void print_kind(formatter& out, const CStep& node) {
  out.print("%s::%a", string_of_axis(node.direction), with(print_cnode_test, node.test));
}

void print_kind(formatter& out, const CAssertSubtype& node) { print_assertion(out, "<:", node); }
void print_kind(formatter& out, const CAssertIntersect& node) { print_assertion(out, "/\\", node); }

void print_kind(formatter& out, const CSome& node) {
  out.print("some %a@ in %a@ satisfies %a", bound_variable(node), core(node.input),
            core(node.condition));
}

void print_kind(formatter& out, const CEvery& node) {
  out.print("every %a in %a@ satisfies %a", bound_variable(node), core(node.input),
            core(node.condition));
}

void print_kind(formatter& out, const CKeyRef& node) {
  out.print("kvu:key-ref(%s,%a)", node.key, core(node.value));
}

void print_kind(formatter& out, const CTuple& node) {
  out.print("@[<hov 2>[@,");
  print_comma_separated(out, node.fields, [](formatter& target, const tuple_field& field) {
    target.print("%a : %a", with(print_uqname, field.name), core(field.value));
  });
  out.print("@;<0 -2>]@]");
}

void print_kind(formatter& out, const CTupleField& node) {
  out.print("@[<hv 1>(@,%a@;<0 -1>#%a)@]", core(node.tuple), with(print_uqname, node.field));
}

void print_kind(formatter& out, const CForTuple& node) {
  print_for_tuple(out, node.variable, node.input, core(node.body));
}

void print_for_tuple_update(formatter& out, const CForTupleUpdate& loop) {
  print_for_tuple(out, loop.variable, loop.input, [&](formatter& target) {
    target.open(box_kind::plain);
    print_simple_updates(target, loop.updates, print_cexpr);
    target.close();
  });
}

void print_declared_type(formatter& out, const declared_type& type) {
  print_datatype(out, type.declared);
}

void print_parameters(formatter& out, const std::vector<uqname>& names,
                      const std::vector<declared_type>& types) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.print("@,@ @[");
    out.print("%a as @[%a@]", with(print_dollar_name, names[i]),
              with(print_declared_type, types[i]));
  }
  for (std::size_t opened = 1; opened < names.size(); ++opened) out.close();
}

void print_query(formatter& out, const cexpr_ptr& query, bool is_last) {
  out.print("@[%a@]%s@\n", core(query), is_last ? "" : ",");
}

void print_core_module(formatter& out, const core_module& module) {
  for (const cfunction_def& function : module.functions) {
    out.print("@[%a@,@]", with(print_cfunction_def, function));
  }
  for (const cvar_decl& variable : module.variables) {
    out.print("@[%a@]@\n", with(print_cvar_decl, variable));
  }
  for (const cstatement& statement : module.statements) {
    const auto* expression = std::get_if<cexpr_ptr>(&statement.desc);
    if (!expression) {
      throw error::query(error::Prototype_Error, "Printing: Updates not supported yet");
    }
    print_query(out, *expression, &statement == &module.statements.back());
  }
}

}  // namespace

void print_cexpr(formatter& out, const cexpr_ptr& expression) {
  check_stack();
  const bool is_annotated = conf::settings().print_type_annotations_on;
  if (is_annotated) {
    out.print("@[<hv 2>(@[%a@])@ @[", with(print_model_handle, expression->annotation));
  }
  std::visit([&](const auto& kind) { print_kind(out, kind); }, expression->desc);
  if (is_annotated) out.print("@]@;<0 -2>@]");
}

void print_core_expr(formatter& out, const cexpr_ptr& expression) {
  print_with_namespaces(out, core(expression));
}

void print_cupdate(formatter& out, const cupdate& statement) {
  match(
      statement.desc,
      [&](const csimple_update& simple) { print_simple_update(out, simple, print_cexpr); },
      [&](const CForTupleUpdate& loop) {
        out.print("@[<hv 2>update@ %a@]", with(print_for_tuple_update, loop));
      },
      [&](const IfUpdate<cexpr_ptr>& choice) {
        out.print("@[<hv 2>update@ ");
        print_if_update(out, choice, print_cexpr);
        out.close();
      });
}

void print_cfunction_def(formatter& out, const cfunction_def& definition) {
  const auto& parameter_types = definition.types.parameters;
  const auto name = with(print_rqname, definition.name);
  const auto result_type = with(print_declared_type, definition.types.result);
  const auto* defined = std::get_if<CDefinedFunction>(&definition.body);
  if (!defined) {
    out.print("define function signature@ %a (@[", name);
    print_nested_list(out, parameter_types, print_declared_type);
    return out.print("@])@;<0 2> as @[%a@] @\n", result_type);
  }
  if (defined->parameters.size() != parameter_types.size()) {
    throw error::query(error::Expr_Error, definition.loc, "Function signature mismatch");
  }
  out.print("define function@ %a (@[%a@])@;<0 2> as @[%a@] @[{ @[%a@] }@] @\n", name,
            with(print_parameters, defined->parameters, parameter_types), result_type,
            core(defined->body));
}

void print_cvar_decl(formatter& out, const cvar_decl& declaration) {
  out.print("define global@ %a { @[%a@]@ }", with(print_dollar_name, declaration.name),
            core(declaration.value));
}

void print_queries(formatter& out, std::span<const cexpr_ptr> queries) {
  for (const cexpr_ptr& query : queries) print_query(out, query, &query == &queries.back());
}

void print_datatypes(formatter& out, std::span<const datatype> types) {
  print_nested_list(out, types, print_datatype);
}

void print_modelparams(formatter& out, std::span<const model_ptr> types) {
  print_nested_list(out, types, print_model);
}

void print_cquery_module_list(formatter& out, std::span<const core_module> modules) {
  for (const core_module& module : modules) {
    out.print("{-- Query module --}@\n@[%a@]@\n", with(print_core_module, module));
  }
}

}  // namespace korvu::print

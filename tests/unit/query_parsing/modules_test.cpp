/*
 * Checks what the parser makes of whole modules and what the lexer lists for raw text. Parsing
 * sorts a module's declarations into separate lists of a query_module, and the tests read those
 * lists, merge two modules and look for repeated definitions. Merging and the search for repeats
 * are separate steps: a merged module may hold duplicates until check_multi_def is called. Other
 * tests cover source spans and the way a token's kind depends on its context.
 */
#include <gtest/gtest.h>

#include "evaluation/pervasive.hpp"
#include "foundations/syntax/print_types.hpp"
#include "parsing/query/parseutil.hpp"
#include "shape.hpp"
#include "support/failures.hpp"

namespace korvu::test {
namespace {

using namespace parseutil;

TEST(Modules, ThePreludeParses) {
  // These counts pin the built-in text itself, so adding or removing a declaration there means
  // changing the number here as well.
  const query_module prelude = parseStringFXQuery(pervasive::builtin_text());
  EXPECT_EQ(prelude.context_decls.size(), 7);
  EXPECT_EQ(prelude.sort_decls.size(), 10);
  EXPECT_EQ(prelude.functions.size(), 192);
  EXPECT_TRUE(prelude.statements.empty());
}

TEST(Modules, DeclarationsMixAndKeepTheirOrder) {
  // The global and the key go to lists of their own, which leaves four context declarations from
  // six. Those four keep their relative order although other declarations stand between them.
  const query_module module = parseStringFXQuery(R"(
      define global $x { 1, 2 }
      import schema namespace p = "p.xsd"
      define key "k" { a } { b }
      declare namespace q = "u"
      import schema default element namespace = "d.xsd"
      default function namespace = "f"
      1, 2; delete a; 3;)");
  const auto& context = module.context_decls;
  ASSERT_EQ(context.size(), 4);
  EXPECT_EQ(std::get<SchemaImport>(context[0].desc).prefix, "p");
  EXPECT_EQ(std::get<SchemaImport>(context[0].desc).location, "p.xsd");
  EXPECT_EQ(std::get<NamespaceDecl>(context[1].desc).uri.text, "u");
  EXPECT_EQ(std::get<DefaultSchemaImport>(context[2].desc).location, "d.xsd");
  EXPECT_EQ(std::get<DefaultFunctionNamespaceDecl>(context[3].desc).uri.text, "f");
  EXPECT_EQ(shape_of(module.variables.at(0).value), "(seq 1 2)");
  EXPECT_EQ(shape_of(module.keys.at(0).nodes) + shape_of(module.keys[0].value), "(seq a)(seq b)");
  // An update counts as a statement just as a query does, and the last semicolon does not add an
  // empty one.
  ASSERT_EQ(module.statements.size(), 3);
  EXPECT_EQ(shape_of(get_expression_from_statement(module.statements[2])), "(seq 3)");
}

TEST(Modules, FunctionsHaveDefaultTypes) {
  // A parameter without a type gets item*, and a missing result type becomes any number of
  // xs_AnyItem. An operator name in parentheses is stored with a blank before the closing one, so
  // (div) is looked up as "(div )".
  const auto functions = parseStringFXQuery(R"(
      define function f($a, $b as xs:integer) { $a }
      define function signature (div)(numeric?, item *) as (numeric?))")
                             .functions;
  ASSERT_EQ(functions.size(), 2);
  // The extra parentheses keep the preprocessor from taking the comma inside the braces as the
  // start of another macro argument.
  EXPECT_EQ(functions[0].name, (uqname{DefaultFunctionPrefix, "f"}));
  EXPECT_EQ(std::get<DefinedFunction>(functions[0].body).parameters.at(1).local, "b");
  EXPECT_EQ(shape_of(functions[0].parameter_types.at(0)), "[item*]");
  EXPECT_EQ(std::get<TypeRef>(functions[0].result_type.kind).name, sym::xs_AnyItem);
  EXPECT_EQ(functions[0].result_type.occurs, occurrence::star);
  EXPECT_EQ(functions[1].name, (uqname{DefaultFunctionPrefix, "(div )"}));
  EXPECT_EQ(shape_of(functions[1].parameter_types.at(1)), "[item*]");
}

TEST(Modules, TypeExpressionsGroupChoiceLoosest) {
  // The brace after # belongs to a comment that runs to the end of the line, so the definition is
  // closed by the brace on the next line. The type groups as none | (type item, (text & element
  // :element*?)).
  const auto declarations =
      parseStringFXQuery(
          "define\ttype\na:b {none | type item, text & element :element*? # }\n}"
          "define element e { attribute * { xs:int+ }, document { () } }")
          .sort_decls;
  const auto& [name, type] = std::get<DefineType>(declarations.at(0).desc);
  EXPECT_EQ(name.string(), "a:b");
  const auto* sequence = type->as<ChoiceModel>()->right->as<SequenceModel>();
  ASSERT_TRUE(sequence && sequence->right->is<InterleaveModel>());
  EXPECT_EQ(bprintf(print::print_model, sequence->right), "text & element :element*?");
  EXPECT_EQ(bprintf(print::print_sort_decl, declarations.at(1)),
            "define element e {attribute * {xsd:int+}, document {()}}");
}

TEST(Modules, NodesSpanTheirSource) {
  // The blanks around the query belong to no node. The element's span stops before [2], which
  // belongs to the filter, and content[1] is <b/> because content[0] is the text x.
  const std::string_view text = " 1 + <a>x<b/></a>[2] ";
  const expr_ptr sum = parseStringFXQueryExpr(text);
  const expr_ptr& element = sum->as<Binary>()->right->as<Filter>()->input;
  EXPECT_EQ(sum->loc.extract(text), "1 + <a>x<b/></a>[2]");
  EXPECT_EQ(element->loc.extract(text), "<a>x<b/></a>");
  EXPECT_EQ(element->as<Element>()->content[1]->loc.extract(text), "<b/>");
}

TEST(Modules, MergingKeepsRepeatedDefinitions) {
  // Functions of the first module come before those of the second, and the repeated f is kept, not
  // replaced or rejected.
  const query_module merged = mergeFXQuery(parseStringFXQuery("define function f() { 1 }"),
                                           parseStringFXQuery("define function f() { 2 } 3"));
  ASSERT_EQ(merged.functions.size(), 2);
  EXPECT_EQ(shape_of(std::get<DefinedFunction>(merged.functions[1].body).body), "2");
  EXPECT_EQ(merged.statements.size(), 1);
}

TEST(Modules, TheFirstRepeatedDefinitionIsReported) {
  std::vector<cvar_decl> variables;
  // Scanning forward, the repeated y is met before the second x, yet x is reported because its
  // first occurrence is the earlier one.
  for (const char* name : {"a", "x", "y", "y", "x"}) variables.push_back({{{}, name}});
  // Two equal signatures make a repeat. The first call below has repeats in both lists and reports
  // the function, so functions are checked ahead of variables.
  const std::vector<cfunction_def> functions(2, {{namespace_uri("u"), "f"}, {{}, {{Item{}}}}});
  EXPECT_EQ(failure_of([&] { check_multi_def(functions, variables); }),
            "Multidef_Error: Function \"u\":f multiply defined");
  EXPECT_EQ(failure_of([&] { check_multi_def({}, variables); }),
            "Multidef_Error: Variable x multiply defined");
  EXPECT_EQ(failure_of([&] { check_multi_def({}, std::span(variables).first(3)); }), "no error");
}

TEST(TokenListing, ShowsKindsAndValues) {
  // The same character gives MULT after a variable and STAR after an axis. A name directly before
  // a parenthesis becomes a function name, even if it is a keyword such as if. In 1e< no exponent
  // digits follow, so the number ends at 1 and e is a name. The text need not be a valid query,
  // since nothing is parsed.
  const std::vector<token_descriptor> expected = {
      {"FOR"},
      {"DOLLAR"},
      {"NCNAME", "x"},
      {"MULT"},
      {"AXIS", axis::self},
      {"STAR"},
      {"FUNCTIONNAMELPAR", uqname{DefaultFunctionPrefix, "if"}},
      {"INT", 1},
      {"NCNAME", "e"},
      {"LOPENINGTAG"},
      {"QNAME", uqname{namespace_prefix("p"), "a"}},
      {"ROPENINGTAG"},
      {"TEXTLCURLY", "t"},
  };
  EXPECT_EQ(lexerStringFXQuery("for $x *self::* if(1e<p:a>t{"), expected);
  EXPECT_EQ(failure_of([] { lexerStringFXQuery("a , b"); }),
            "Parsing_Error: Lexing error in XQuery string");
  EXPECT_EQ(failure_of([] { lexerStringFXQuery("}}"); }),
            "Lexing_Error: Unmatched end of enclosed expression");
}

}  // namespace
}  // namespace korvu::test

/*
 * Checks the declared types and the environments used for typing. Declarations are written as
 * text, looked up by name and followed through references; compiling them gives separate groups to
 * their units and reports unknown names. The later tests turn written sequence types into models
 * and follow variables and functions through typing environments, where extending an environment
 * leaves the older one's variables alone but shares its function table.
 */
#include <gmock/gmock.h>

#include <string>

#include "support/failures.hpp"
#include "support/type_texts.hpp"
#include "types/schema/compilation.hpp"
#include "types/typing/typing_env.hpp"

namespace korvu {
namespace {

using test::declared_types;
using test::element_named;
using test::failure_of;
using test::group_named;
using test::text_of;

TEST(Schema, ACopyIsExtendedWithoutChangingTheOriginal) {
  const declared_types original("define element e { text } define element f { text }");
  declared_types copy = original;
  // The copy redefines `e` and names `f` inside the new `g`. The original must show neither
  // change, and `f` stops being unique in the copy alone.
  copy.declare("define element e { xs:int } define element g { element f }");

  EXPECT_EQ(text_of(copy.types.get_element(element_named("e"))), "xsd:int");
  EXPECT_EQ(text_of(original.types.get_element(element_named("e"))), "text");
  EXPECT_FALSE(original.types.find(element_named("g")));
  EXPECT_FALSE(copy.types.is_unique_global_element(element_named("f")));
  EXPECT_TRUE(original.types.is_unique_global_element(element_named("f")));
}

TEST(Schema, AnElementIsUniqueUnlessAContentModelNamesIt) {
  // `early` is declared before the content model that names it and `late` after, so the order of
  // declarations must not matter. `own` is named only by itself, which is enough, and an
  // undeclared name is not unique either.
  const declared_types declared(
      "define element early { () } define element top { element early, element late { () } }"
      "define element late { () } define element own { element own? }");
  EXPECT_TRUE(declared.types.is_unique_global_element(element_named("top")));
  for (const char* name : {"early", "late", "own", "absent"}) {
    EXPECT_FALSE(declared.types.is_unique_global_element(element_named(name))) << name;
  }
}

TEST(Schema, ChainsOfReferences) {
  const declared_types declared(
      "define type a { type b } define type b { text } define type x { type y }"
      "define type y { type z } define type z { type y }");
  EXPECT_EQ(text_of(declared.types.dereference_rgroup(group_named("a"))), "text");
  // The chain starts at the group nearest the definition and ends with the one asked for.
  EXPECT_THAT(declared.types.reference_chain(group_named("a")),
              testing::ElementsAre(group_named("b"), group_named("a")));
  // `y` and `z` refer to each other, so following `x` never arrives at a model. The look-up has to
  // notice this instead of looping, and its message names the group it was asked for.
  EXPECT_EQ(failure_of([&] { declared.types.dereference_rgroup(group_named("x")); }),
            R"(Wrong_Args: Cannot resolve group "":x)");
}

TEST(Compilation, EveryUnitGetsAGroupThatNothingElseHas) {
  // The schema already has a `_t_0`, the first name that would be generated for a unit of `t`, and
  // it declares `e` twice.
  const declared_types declared(
      "define type t { element e, text } define type _t_0 { xs:int, xs:string }"
      "define element e { () } define element e { element f { xs:int } }");
  const compiled_schema compiled = compile_schema(declared.types);
  // When a generated name is taken, it gets another underscore in front and the next number
  // behind. For `t`, `_t_0` is taken, so its first unit becomes `__t_0_1` and the second `_t_2`.
  // For `_t_0`, the name `__t_0_1` is now taken, which gives `___t_0_1_2`. The groups of `e` come
  // from its second declaration.
  const std::pair<const char*, const char*> groups[] = {
      {"t", "type __t_0_1, type _t_2"},
      {"__t_0_1", "element e"},
      {"_t_2", "text"},
      {"_t_0", "type __t_0_0, type ___t_0_1_2"},
      {"__element_e_0", "element f {type __element_e_1}"},
      {"__element_e_1", "xsd:int"},
  };
  for (const auto& [name, definition] : groups) {
    EXPECT_EQ(text_of(compiled.get_group(group_named(name))), definition);
  }
  EXPECT_EQ(text_of(compiled.get_element(element_named("e"))), "type __element_e_0");
}

TEST(Compilation, ChecksReferences) {
  // References are checked at any depth: the last row has its unknown attribute inside a local
  // element.
  const std::pair<const char*, const char*> failures[] = {
      {"define type t { type u* }", R"(Unknown_Error: Unknown group "":u)"},
      {"define type t { element u }", R"(Unknown_Error: Unknown element "":u)"},
      {"define element e { element f { attribute u } }",
       R"(Unknown_Error: Unknown attribute "":u)"},
  };
  for (const auto& each : failures) {
    EXPECT_EQ(failure_of([&] { compile_schema(declared_types(each.first).types); }), each.second);
  }
}

TEST(SequenceTypes, BecomeTypeExpressions) {
  const declared_types declared(
      "define element e { () } define attribute a { () } define type t { () }");
  // A sequence type cannot be parsed alone, so it is placed as the result type of a function
  // signature, which needs no body, and taken from there.
  const auto mapped = [&](const std::string& text) {
    const query_module module =
        parseutil::parseStringFXQuery("define function signature f() as (" + text + ")");
    return text_of(mapping::map_datatype_to_model(declared.env, declared.types,
                                                  module.functions.front().result_type));
  };
  // A bare `document` may hold any element, while one with only a type becomes a wildcard element
  // of that type. Occurrence marks carry over unchanged.
  const std::pair<const char*, const char*> types[] = {
      {"node*", "type xs:AnyNode*"},
      {"atomic?", "type xs:AnyScalar?"},
      {"empty", "()"},
      {"element", "type xs:AnyElement"},
      {"element e+", "element e+"},
      {"attribute a", "attribute a"},
      {"document", "document {type xs:AnyElement}"},
      {"document e", "document {element e}"},
      {"document of type t", "document {element *:* {type t}}"},
      {"element of type xs:int", "element *:* {xsd:int}"},
  };
  for (const auto& [written, expected] : types) EXPECT_EQ(mapped(written), expected);
  EXPECT_EQ(failure_of([&] { mapped("document u"); }), R"(Unknown_Error: Unknown element "":u)");
  EXPECT_EQ(failure_of([&] { mapped("type u"); }), R"(Unknown_Error: Unknown group "":u)");
}

TEST(TypingEnv, ANewerVariableHidesAnOlderOne) {
  const uqname x{{}, "x"};
  const typing_env empty = typing_env::generate_tenv({}, {});
  // `addvar` returns a new environment, so `outer` still sees the first binding after `inner` has
  // hidden it.
  const typing_env outer = empty.addvar(x, fmkmodel(TextModel{}));
  const typing_env inner = outer.addvar(x, fmkmodel(EmptyModel{}));
  EXPECT_EQ(text_of(inner.getvar({}, x).type), "()");
  EXPECT_EQ(text_of(outer.getvar({}, x).type), "text");
  EXPECT_EQ(failure_of([&] { empty.getvar({}, x); }), "Type_Error:  Variable $x undefined");
}

// Enough names that the look-up goes several levels deep, each bound twice, and a prefix that
// tells two names with the same local part apart.
TEST(TypingEnv, ManyVariablesKeepTheirNewestBindingsAndTheirOrder) {
  const auto name = [](int i) { return uqname{{}, "v" + std::to_string(i)}; };
  const uqname prefixed{namespace_prefix("p"), "v0"};
  const model_ptr text = fmkmodel(TextModel{});
  const model_ptr empty = fmkmodel(EmptyModel{});
  typing_env env = typing_env::generate_tenv({}, {}).addvar(prefixed, text);
  for (int i = 0; i < 500; ++i) env = env.addvar(name(i), text);
  // Keeps the state before the second pass, to show that rebinding the even names does not reach
  // environments made earlier.
  const typing_env once = env;
  for (int i = 0; i < 500; i += 2) env = env.addvar(name(i), empty);

  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(text_of(env.getvar({}, name(i)).type), i % 2 ? "text" : "()") << i;
    EXPECT_EQ(text_of(once.getvar({}, name(i)).type), "text") << i;
  }
  EXPECT_EQ(text_of(env.getvar({}, prefixed).type), "text");
  const auto variables = env.varenv();
  // Hidden bindings stay in the list: one prefixed, 500 from the first pass and 250 from the
  // second. The newest comes first, so entries 0 to 249 are the rebound even names starting with
  // `v498`, entry 250 is `v499` from the first pass, and the prefixed name, added first, is last.
  ASSERT_EQ(variables.size(), 751U);
  EXPECT_EQ(variables.front().first, name(498));
  EXPECT_EQ(variables[250].first, name(499));
  EXPECT_EQ(variables.back().first, prefixed);
  EXPECT_EQ(failure_of([&] { env.getvar({}, name(500)); }),
            "Type_Error:  Variable $v500 undefined");
}

TEST(TypingEnv, TheFunctionTableIsSharedUnlessItIsCopied) {
  const rqname f{{}, "f"};
  const rqname variant{{}, "variant"};
  typing_env env = typing_env::generate_tenv({}, {.functions = {{.name = f}}});
  // An environment extended with `addvar` uses the same function table as `env`, while
  // `generate_tenv_with_tenv` makes a copy, so only `sharing` sees the updates below.
  const typing_env sharing = env.addvar({{}, "x"}, fmkmodel(TextModel{}));
  const typing_env copied = env.generate_tenv_with_tenv({}, {});

  // Puts the variant ahead of the existing signature without dropping it. `getfctn` demands
  // exactly one signature and therefore fails while there are two.
  env.updatefctn(f, 0, {variant});
  EXPECT_EQ(sharing.get_allfctn(f, 0).front().name, variant);
  EXPECT_EQ(copied.get_allfctn(f, 0).size(), 1U);
  EXPECT_EQ(failure_of([&] { env.getfctn({}, f, 0); }),
            R"(Internal_Error:  Function "":f with arity 0 has more than one (2) signature)");

  // Takes the variant away again, so the signature from the start is back in front.
  env.removefctn(f, 0);
  EXPECT_EQ(sharing.get_allfctn(f, 0).front().name, f);
  // Functions are looked up by namespace, local name and arity together: the same local name in
  // another namespace finds nothing, and neither does `f` with one argument.
  EXPECT_TRUE(env.get_allfctn({namespace_uri("other"), "f"}, 0).empty());
  EXPECT_EQ(failure_of([&] { env.getfctn({}, f, 1); }),
            R"(Type_Error:  Signature of function "":f with arity 1 undefined)");
}

}  // namespace
}  // namespace korvu

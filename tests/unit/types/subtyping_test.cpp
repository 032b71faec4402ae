/*
 * Checks whether one type is a subtype of another, and that the answer holds up under memory,
 * recursion and size. Questions are pairs of types written as text and read against a set of
 * declarations, which the comparison also needs to resolve names. Answers may be remembered, so
 * several tests repeat questions, change the declarations in between, or compare with a fresh
 * schema. The others look at the limits: ambiguous supertypes, types too large to decide, long
 * content models, and the error messages from comparing two whole schemas.
 */
#include "types/algebra/subtyping.hpp"

#include <gtest/gtest.h>

#include "foundations/memos.hpp"
#include "support/failures.hpp"
#include "support/type_texts.hpp"
#include "types/algebra/simplification.hpp"
#include "types/algebra/typeutil.hpp"
#include "types/typing/step_typing.hpp"

namespace korvu {
namespace {

using subsumption::isSubtype;
using test::declared_types;
using test::failure_of;

// The elements tree and bush are alike but for the type of their attribute id. As nest admits an
// xs:int attribute on elements of whatever name, tree fits into it and bush does not. The group
// loop recurs within a single content model, with no element in between.
constexpr std::string_view library = R"(
  define element a { xs:integer }
  define element b { xs:string }
  define element c { () }
  define element tree { attribute id { xs:int }, element tree* }
  define element bush { attribute id { xs:string }, element bush* }
  define type nest { element * { attribute * { xs:int }?, type nest* } }
  define type loop { element a, type loop? }
)";

TEST(Subtyping, Answers) {
  const declared_types declared(library);
  // Atomic types are compared by name, without derivation, so xs:integer is no subtype of
  // xs:decimal but is one of the members of xs:AnyNumeric. An element reference is compared by its
  // declared content: a fits a wildcard with xs:integer content, but the wildcard doesn't fit a,
  // since it admits other names.
  const struct {
    const char* small;
    const char* big;
    bool answer;
  } questions[] = {
      {"none", "none", true},
      {"()", "none", false},
      {"()", "element a*", true},
      {"()", "element a+", false},
      {"xs:integer", "xs:decimal", false},
      {"xs:integer | xs:double", "type xs:AnyNumeric", true},
      {"text", "type xs:AnyScalar", false},
      {"element a, element b", "element a, element c", false},
      {"element a, element b", "(element b | element a)+", true},
      {"element a { xs:integer }", "element a", true},
      {"element a { xs:decimal }", "element a", false},
      {"element a", "element * { xs:integer }", true},
      {"element * { xs:integer }", "element a", false},
      {"attribute a { xs:integer }", "element a", false},
      {"document { element a }", "document { type xs:AnyElement }", true},
      {"document { element a }", "document { element b }", false},
      {"element tree", "element tree", true},
      {"element tree", "type nest", true},
      {"element bush", "type nest", false},
      {"type nest", "element tree", false},
      {"element tree, element bush", "type xs:AnyElement+", true},
      {"type xs:AnyNode*", "type xs:AnyType", true},
      {"type xs:AnyItem", "type xs:AnyNode", false},
      {"element x { text, xs:int }", "type xs:AnyElement", false},
      // One unit may meet two partners.
      {"element a+", "element a, element a*", true},
      {"text, text+", "text, text?, text*", true},
      // What the test cannot decide is no subtype.
      {"element a & element b", "type xs:AnyType", false},
      {"type loop", "element a*", false},
  };
  // The second round is answered from memory.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [small, big, answer] : questions) {
      EXPECT_EQ(isSubtype(declared.types, declared.type(small), declared.type(big)), answer)
          << small << " <: " << big;
    }
  }
}

TEST(Subtyping, ASupertypeMustBeDeterministic) {
  const declared_types declared(library);
  // An element a matches both the reference and the wildcard, so its name alone does not tell
  // which branch it belongs to.
  const model_ptr ambiguous = declared.type("text, (element a | element * { () })");
  // The message names the groups of this question alone, whatever was asked before.
  EXPECT_TRUE(isSubtype(declared.types, declared.type("element b, text"),
                        declared.type("element b, text*")));
  EXPECT_EQ(failure_of([&] { isSubtype(declared.types, ambiguous, ambiguous); }),
            "Non_Deterministic_Regexp: Model (), (type __root2_1 | type __root2_2) is non "
            "deterministic");
  // Determinism is asked of the supertype alone; on the small side the same type gets an ordinary
  // answer.
  EXPECT_TRUE(isSubtype(declared.types, ambiguous, declared.type("type xs:AnyNode*")));
}

TEST(Subtyping, RememberedAnswersGoWithTheDeclarations) {
  const declared_types before("define element e { element f } define element f { xs:int }");
  // The two models are read once and then asked about under different declarations, so a change in
  // the answer can come from nothing but the schema.
  const model_ptr small = before.type("element e");
  const model_ptr big = before.type("element * { element * { xs:int } }");
  EXPECT_TRUE(isSubtype(before.types, small, big));

  // The copy starts from the declarations about which a question has just been answered.
  // Redeclaring f in it must not reuse that answer, nor disturb the one that belongs to the
  // original.
  declared_types after = before;
  after.declare("define element f { text }");
  EXPECT_FALSE(isSubtype(after.types, small, big));
  EXPECT_TRUE(isSubtype(before.types, small, big));
  // Putting the old content of f back must bring back the old answer too, so the refusal just
  // given may not stick.
  after.declare("define element f { xs:int }");
  EXPECT_TRUE(isSubtype(after.types, small, big));
}

TEST(Subtyping, AnAnswerDoesNotDependOnEarlierQuestions) {
  // Recursive and overlapping types, so that a question such as tree against nest also comes up
  // while others are being worked out. A partial result remembered wrongly there would change a
  // later answer.
  const char* const types[] = {"element tree",
                               "element bush",
                               "type nest",
                               "type xs:AnyElement",
                               "type nest, type nest",
                               "element tree, element tree",
                               "element tree, type nest",
                               "type nest, type xs:AnyElement",
                               "element * { attribute id { xs:int }, type nest* }",
                               "element bush, type xs:AnyElement"};
  const declared_types shared(library);
  for (const char* small : types) {
    for (const char* big : types) {
      // The left side uses the schema that has seen the earlier questions, the right side one
      // built for this question alone. Both get the same models, so the two answers differ only if
      // memory interferes.
      EXPECT_EQ(isSubtype(shared.types, shared.type(small), shared.type(big)),
                isSubtype(declared_types(library).types, shared.type(small), shared.type(big)))
          << small << " <: " << big;
    }
  }
}

// When a type is too large to decide, the comparison has to fail with a system error. Returning
// false would pass off giving up as a real answer.
TEST(Subtyping, ExhaustionIsNotAnAnswer) {
  std::string doubling = "define type t0 { text }";
  // Each level holds the one below twice, so t1 is two texts, t2 is four, and t60 is 2 to the
  // power of 60, from a declaration of a few lines.
  for (int level = 1; level <= 60; ++level) {
    const std::string below = "type t" + std::to_string(level - 1);
    doubling += "define type t" + std::to_string(level) + " { " + below;
    doubling += ", " + below + " }";
  }
  const declared_types declared(doubling);
  const model_ptr text = declared.type("text");
  model_ptr deep = text;
  // A million documents nested in one another: small at each level, but too deep for a walk that
  // recurs once per level.
  for (int level = 0; level < 1'000'000; ++level) deep = fmkmodel(DocumentModel{deep});

  const model_ptr any = declared.type("type xs:AnyItem+");
  for (const model_ptr& hostile : {declared.type("type t60"), deep}) {
    EXPECT_THROW(isSubtype(declared.types, hostile, any), error::system);
  }
  // The empty sequence tells at once, without counting to the bound.
  EXPECT_FALSE(isSubtype(declared.types, test::bounded(text, 0, 1'000'000'000'000), any));
}

TEST(Subtyping, TheChildrenOfAllElementsOfALargeSchemaAreNodes) {
  constexpr int count = 400;
  std::string declarations;
  for (int index = 0; index < count; ++index) {
    declarations += "define element e" + std::to_string(index) + " { ()";
    // The step of 1 links the elements in a ring, so e0 reaches the other 399. The longer steps
    // make the graph dense: e399 leads to e0, e6, e30, e100 and e256.
    for (const int step : {1, 7, 31, 101, 257}) {
      declarations += ", element e" + std::to_string((index + step) % count) + "?";
    }
    declarations += " }";
  }
  const declared_types declared(declarations);
  const schema& types = declared.types;
  // The factored descendants of e0 form one large union. It is simplified before its children are
  // taken, and those are in turn a large union to be compared with sequences of nodes.
  const model_ptr elements = typeutil::recfactor(types, declared.type("element e0"));
  const model_ptr children =
      tpath::child_prime_type(types, simplification::rec_simplify_ty(types, elements));
  EXPECT_TRUE(typeutil::is_anynode_sequence(types, children));
}

TEST(Subtyping, LongContentModelsAreAnswered) {
  std::string sequence = "element e0 { () }";
  // Both texts start from the same first element, and the loop adds the remaining 999 to each. As
  // the names are distinct, the choice is deterministic, which a supertype has to be.
  std::string choice = sequence;
  for (int index = 1; index < 1000; ++index) {
    const std::string element = "element e" + std::to_string(index) + " { () }";
    sequence += ", " + element;
    choice += " | " + element;
  }
  const declared_types declared("define type all { " + sequence + " }");
  // A sequence of a thousand units is matched against a star over a thousand alternatives, so work
  // that grows too fast with either length would show here.
  EXPECT_TRUE(typeutil::is_subtype_of(declared.types, declared.type("type all"),
                                      declared.type("(" + choice + ")*")));
}

// A long type is first asked of its letters repeated, and of whether it surely has a value or an
// item; each such answer must be the one that the full comparison gives.
TEST(Subtyping, ALongTypeHasTheAnswerOfTheFullComparison) {
  const declared_types declared(library);
  // The parentheses around the part keep a choice together: two times a | none reads (a | none),
  // (a | none), not a | none, a | none.
  const auto times = [](int count, const std::string& part) {
    std::string repeated = "(" + part + ")";
    for (int index = 1; index < count; ++index) repeated += ", (" + part + ")";
    return repeated;
  };
  // The pairs are picked so that a shortcut and the full comparison could disagree. Twenty times
  // b, a uses the right letters in the wrong order for (a, b)*. Twenty times xs:integer, none has
  // no value, and so is a subtype of none and of (), while a | none does have one and is not.
  const struct {
    std::string small;
    const char* big;
    bool answer;
  } questions[] = {
      {times(40, "xs:integer"), "xs:integer*", true},
      {times(40, "xs:integer"), "xs:string*", false},
      {times(40, "xs:integer"), "type xs:AnySimpleType", true},
      {times(40, "xs:integer | element a"), "type xs:AnySimpleType", false},
      // Where the letters repeated at will do not fit, the type itself may.
      {times(40, "element a"), "element a+", true},
      {times(20, "element a, element b"), "(element a, element b)*", true},
      {times(20, "element b, element a"), "(element a, element b)*", false},
      {times(40, "xs:integer"), "()", false},
      {times(40, "xs:integer?"), "()", false},
      {times(40, "()"), "()", true},
      {times(40, "xs:integer"), "none", false},
      {times(20, "xs:integer, none"), "none", true},
      {times(20, "xs:integer, none"), "()", true},
      {times(20, "element a | none"), "()", false},
      {times(20, "element a & element b"), "type xs:AnyType", false},
      {times(20, "type loop"), "element a*", false},
  };
  // The first round works without memory, the second may fill it, and the third can draw on it;
  // the answers must agree in all three.
  for (const bool remembers : {false, true, true}) {
    const memo_answers memos(remembers);
    for (const auto& [small, big, answer] : questions) {
      EXPECT_EQ(isSubtype(declared.types, declared.type(small), declared.type(big)), answer)
          << small << " <: " << big << (remembers ? "" : " without memos");
    }
  }
}

TEST(Subtyping, TwoSchemasAreComparedByTheirRootsAndSayWhyTheyDiffer) {
  // Wraps the content in an element r and makes that the root, because whole schemas are compared
  // starting from their roots. The root has to be set before the schema is compiled.
  const auto rooted = [](const std::string& content) {
    declared_types declared("define element r { " + content + " }");
    declared.types.root = test::element_named("r");
    return compile_schema(declared.types);
  };
  const auto failure = [&](const char* small, const char* big) {
    return failure_of([&] { subsumption::schema_subsumption(rooted(small), rooted(big)); });
  };
  // A comparison that succeeds is recognized by the absence of an error; there is no other result
  // to look at here.
  EXPECT_EQ(failure("text, text", "text*"), "no error");
  EXPECT_EQ(failure("text", "()"), "Unmapped_Type: text");
  EXPECT_EQ(failure("text", "none"), "Mapping_Failure: Super type is None");
  // The reverse of the failure above: the empty sequence lacks the text that the supertype
  // requires. The message gives the small model and the name made up for the group in the big one.
  EXPECT_EQ(failure("()", "text"),
            "Mapping_Failure: Could not map models during subsumption: () to: type __element_r_0");
  EXPECT_EQ(failure("text+", "text, text*"), "no error");
  EXPECT_EQ(failure_of([] { subsumption::schema_subsumption({}, {}); }),
            "Mapping_Failure: Schema has no root type");
}

}  // namespace
}  // namespace korvu

/*
 * Checks the helpers that walk content models, from factoring a model into one repeated choice of
 * units to sorting attributes from content. A fixture parses types written as text against a small
 * schema, the helper under test works on the parsed model, and the result is printed back to text
 * or, where it must fail, reduced to the text of its error. The expectations therefore depend on
 * how models are printed as well as on the helpers. Recursion gets most care: it ends quietly when
 * it passes through an element, and is an error when a group reaches itself directly.
 */
#include "types/algebra/schemautil.hpp"

#include <gmock/gmock.h>

#include <functional>

#include "support/failures.hpp"
#include "support/type_texts.hpp"
#include "types/algebra/content_models.hpp"
#include "types/algebra/first_rest.hpp"
#include "types/algebra/typeutil.hpp"

namespace korvu {
namespace {

using namespace schemautil;
using test::failure_of;
using test::text_of;

class TypeAlgebra : public testing::Test {
 protected:
  model_ptr type(const std::string& text) const { return declared.type(text); }

  // The recursive declarations differ on purpose. An element part holds more parts, and t comes
  // back to itself below an element a, so a walk can stop at the element. The group left starts
  // with itself and has no element in between, so expanding it makes no progress.
  const test::declared_types declared{R"(
    define element e { text }
    define element part { attribute id, element part*, xs:int }
    define attribute id { xs:int }
    define type common { attribute id, attribute lang { xs:string }? }
    define type t { element a { type t? } }
    define type left { type left, text }
  )"};
  // Refers into declared, which has to stay above it: members are initialized in the order of
  // their declaration.
  const schema& types = declared.types;
};

TEST_F(TypeAlgebra, Factoring) {
  // Factoring yields units and one pair of bounds, and defactoring turns these back into a model
  // that can be printed. Order and exact counts are lost on the way: a sequence of two units
  // becomes a repeated choice between them.
  const auto factored = [&](const model_ptr& whole) {
    return text_of(typeutil::defactor(typeutil::factor(types, whole)));
  };
  EXPECT_EQ(factored(type("element e, text")), "(element e {text} | text)+");
  // The none adds no unit and the empty sequence adds none either, but it lowers the minimum to 0,
  // which leaves text?.
  EXPECT_EQ(factored(type("none | text | ()")), "text?");
  // Bounds are widened to the nearest of the usual indicators: 2 to 5 becomes 1 to unbounded,
  // written with a plus.
  EXPECT_EQ(factored(test::bounded(type("text"), 2, 5)), "text+");
  EXPECT_EQ(factored(test::bounded(type("text"), 0, 0)), "() (minoccurs 0) (maxoccurs 0)");
  // A type without values has the greatest minimum there is, not 0, so it isn't mistaken for one
  // that admits the empty sequence.
  EXPECT_EQ(factor_aux(types, type("none")).min, occurrence::unbounded);
  EXPECT_EQ(failure_of([&] { factor_aux(types, type("text & text")); }),
            "Type_Error: factor: ampersand '&' not supported yet");
}

TEST_F(TypeAlgebra, DescendantsStopAtARecursiveDeclaration) {
  const auto descendants = [&](const char* text) {
    return text_of(typeutil::recfactor(types, type(text)));
  };
  EXPECT_EQ(descendants("element e"), "(element e {text} | text)+");
  // The first a is the unit that was asked for and the second is the one found inside it through
  // t. Repeated units are kept, and the walk doesn't open a again.
  EXPECT_EQ(descendants("type t"), "(element a {type t?} | element a {type t?})+");
  // The inner part stays a bare reference because part is already open. Its attribute and its
  // xs:int are not listed among the descendants, and the question mark together with the nested
  // star gives the bounds 0 to unbounded.
  EXPECT_EQ(descendants("element part?"),
            "(element part {attribute id, element part*, xsd:int} | element part)*");
}

// Each element may hold all 40, itself included, so a walk that remembers just the elements on its
// current path would try their orderings one after another and not finish. Elements already seen
// have to be remembered across branches.
TEST(Descendants, AreAllFoundWhereEveryElementMayHoldEveryOther) {
  std::string any = "text";
  for (int index = 0; index < 40; ++index) any += " | element e" + std::to_string(index);
  test::declared_types declared;
  for (int index = 0; index < 40; ++index) {
    declared.declare("define element e" + std::to_string(index) + " { (" + any + ")* }");
  }
  // Units may be repeated in the factored list, so they are counted by label: 40 elements and text
  // make 41.
  std::set<unit_symbol> labels;
  for (const model_ptr& unit : recfactor_aux(declared.types, declared.type("element e0")).units) {
    labels.insert(get_unit_tag_from_model(unit));
  }
  EXPECT_EQ(labels.size(), 41U);
}

TEST_F(TypeAlgebra, EveryWalkReportsAGroupThatReachesItself) {
  const model_ptr left = type("type left");
  // Storing the walks as functions that return nothing drops their different results; what counts
  // here is the error.
  const std::function<void()> walks[] = {
      [&] { apply_to_unit_types(types, only_attribute_model, left); },
      [&] { forall_unit_types(types, is_node, left); },
      [&] { empty_type(types, left); },
      [&] { none_type(types, left); },
      [&] { factor_aux(types, left); },
      [&] { recfactor_aux(types, left); },
      [&] { empty(types, left); },
      [&] { model_normalize(compile_schema(types), left); },
      [&] { first_rest_with_model_attributes(types, left); },
      [&] { model_contains(types, attribute_model, left); },
      [&] { split_content_model(types, left); },
      [&] { process_attribute_model(types, left); },
      [&] { get_element_content_model_kind(types, left); },
  };
  // The loop variable must be a reference: the message works out the index of a failing walk from
  // its address within the array, which a copy would not have.
  for (const auto& walk : walks) {
    EXPECT_EQ(failure_of(walk), R"(Wrong_Args: Cannot resolve group "":left)") << &walk - walks;
  }
}

TEST_F(TypeAlgebra, EmptinessAndUnions) {
  EXPECT_TRUE(empty_type(types, type("(), ()*")));
  // The question is whether a type has no other value than the empty sequence; being allowed to be
  // empty is not enough.
  EXPECT_FALSE(empty_type(types, type("text?")));
  EXPECT_TRUE(none_type(types, type("text, none+")));
  // A star permits zero occurrences even of none, so this choice still has the empty sequence as a
  // value, whereas a sequence with a required none has no value at all.
  EXPECT_FALSE(none_type(types, type("none* | none")));
  EXPECT_TRUE(empty_or_attribute(types, type("type common, text?")));
  // The same type passes the check above, which disregards attributes, but here the required
  // attribute id counts.
  EXPECT_FALSE(empty(types, type("type common, text?")));

  const model_ptr members[] = {type("none"), type("text")};
  // The plain union puts the later member first and keeps none; the weak union drops it.
  EXPECT_EQ(text_of(union_types(members)), "text | none");
  EXPECT_EQ(text_of(weakunion_types(members)), "text");
  EXPECT_EQ(unpair_type(pair_type(members[0], members[1])), std::pair(members[0], members[1]));
}

TEST_F(TypeAlgebra, FirstEntriesCarryContentAndGroups) {
  const model_ptr content = type("type common, element e+");
  // The required attribute id comes first, so it is the single entry and e is not reachable yet.
  // The entry also records the group through which it was found.
  const auto with_attributes = first_rest_with_model(types, content);
  ASSERT_EQ(with_attributes.size(), 1U);
  EXPECT_EQ(text_of(with_attributes[0].content), "xsd:int");
  EXPECT_THAT(with_attributes[0].groups, testing::ElementsAre(test::group_named("common")));

  // With the attributes set aside, e is first. One of its occurrences is used up, so the plus
  // leaves a star as the rest.
  const auto children = first_rest_with_model_attributes(types, content);
  ASSERT_EQ(children.size(), 1U);
  EXPECT_EQ(text_of(children[0].content), "text");
  EXPECT_EQ(text_of(children[0].rest), "element e*");

  EXPECT_EQ(first_rest_with_model_discard_attributes(types, type("attribute id*, text")).size(),
            1U);
}

TEST_F(TypeAlgebra, ContentKinds) {
  const auto kind = [&](const char* text) {
    return get_element_content_model_kind(types, type(text));
  };
  // Attributes don't count as content, so a group made of nothing else is empty content.
  EXPECT_EQ(kind("type common"), EmptyContent);
  EXPECT_EQ(kind("type common, xs:int*"), SimpleContent);
  EXPECT_EQ(kind("element e, type t"), ElementContent);
  EXPECT_EQ(kind("element e | text"), MixedContent);
  // Text nodes next to atomic values fit none of the four kinds, which is reported apart from a
  // model that cannot be processed, such as the ampersand below.
  EXPECT_EQ(failure_of([&] { kind("text, xs:int"); }),
            "Internal_Error: Unrecognized element content modeltext, xsd:int");
  EXPECT_EQ(failure_of([&] { kind("text & text"); }),
            "Internal_Error: Error processing content model: text & text");
  EXPECT_EQ(failure_of([&] { get_attribute_content_model_kind(types, type("text")); }),
            "Internal_Error: Unrecognized attribute content model");
}

TEST_F(TypeAlgebra, AttributesAreRequiredOrOptional) {
  // The repeated choice between text and e is accepted because it holds no attribute; the same
  // constructs around an attribute are refused below.
  const attribute_uses uses =
      process_attribute_model(types, type("type common, (text | element e)*"));
  ASSERT_EQ(uses.required.size(), 1U);
  ASSERT_EQ(uses.optional.size(), 1U);
  EXPECT_EQ(text_of(uses.required[0].unit), "attribute id");
  EXPECT_EQ(text_of(uses.optional[0].unit), "attribute lang {xsd:string}");
  EXPECT_EQ(failure_of([&] { process_attribute_model(types, type("attribute id*")); }),
            "Internal_Error: Cannot have maxOccurs = unbounded in attribute model");
  EXPECT_EQ(failure_of([&] { process_attribute_model(types, type("attribute id | text")); }),
            "Internal_Error: Cannot have choice group in attribute model");
}

TEST_F(TypeAlgebra, AttributesComeBeforeContent) {
  // Nested sequences are flattened when the content is split off, and an attribute that follows
  // content is an error rather than being moved to the front.
  const auto [attributes, content] =
      split_content_model(types, type("attribute id, (text, (element e, text))"));
  EXPECT_EQ(text_of(attributes), "attribute id");
  EXPECT_EQ(text_of(content), "text, element e, text");
  EXPECT_EQ(failure_of([&] { split_content_model(types, type("text, attribute id")); }),
            "Type_Error: Invalid content model text, attribute id");
}

}  // namespace
}  // namespace korvu

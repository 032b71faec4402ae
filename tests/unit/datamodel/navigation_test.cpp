/*
 * Checks the reading side of the data model on one small loaded document: axes, node tests,
 * sorting, typed values, inherited properties, labels and comparisons. A helper flattens a
 * sequence of nodes into one string, so that order and repetition are compared along with the
 * nodes themselves. The document is loaded anew for each test, which matters because one of them
 * adds type annotations to it.
 */
#include "datamodel/axes.hpp"
#include "datamodel/document_order.hpp"
#include "datamodel/equality.hpp"
#include "datamodel/node_names.hpp"
#include "datamodel/node_values.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"

namespace korvu::test {
namespace {

using namespace datamodel;

class navigation : public with_nodes {
 protected:
  // The name b is used for an element, an attribute and a processing instruction, and again in the
  // namespace urn:n for an element and an attribute. A test that confused kinds or namespaces
  // would therefore select too much.
  const node document = load_text(
      "<r xml:lang='en' xmlns:n='urn:n'><a b='1' n:b='2'>s<b c=''>t</b><!--k--><n:b/></a>"
      "<?b v?><?z w?><e xml:base='http://h/'><f/></e></r>");
  const node a = find(document, "a");
};

// Names, or else string values.
std::string listed(const sequence& nodes) {
  std::string list;
  for (const item& each : nodes) {
    const std::string name = getNodeQName(each.get_node());
    // A node without a name, such as a text, a comment or the document, is listed by its string
    // value in quotes. The document therefore appears as 'st', the text of its whole tree.
    list += name.empty() ? "'" + std::string(nodeStringValue(each.get_node()).text()) + "'" : name;
    list += ' ';
  }
  return list;
}

TEST_F(navigation, each_axis_gives_its_nodes_in_its_order) {
  // The ancestor axes run outwards from the node, with the document last, while the descendant
  // axes follow document order and leave attributes out.
  const std::pair<axis, const char*> expected[] = {
      {axis::self, "a "},
      {axis::child, "'s' b 'k' n:b "},
      {axis::attribute, "b n:b "},
      {axis::descendant, "'s' b 't' 'k' n:b "},
      {axis::descendant_or_self, "a 's' b 't' 'k' n:b "},
      {axis::parent, "r "},
      {axis::ancestor, "r 'st' "},
      {axis::ancestor_or_self, "a r 'st' "},
  };
  for (const auto& [direction, names] : expected) EXPECT_EQ(listed(step(a, direction)), names);

  const node leaf = step(a, axis::attribute).head().get_node();
  for (const axis down : {axis::child, axis::attribute, axis::descendant}) {
    EXPECT_TRUE(step(leaf, down).empty());
  }
  EXPECT_EQ(listed(step(leaf, axis::parent)), "a ");
  EXPECT_EQ(failure_of([&] { step(a, axis::namespace_); }),
            "Prototype_Error: namespace axis not implemented");
}

TEST_F(navigation, a_test_selects_by_kind_name_or_target) {
  const auto any = namespace_uri::wildcard();
  // An empty namespace matches just the unprefixed b, while the wildcard also takes n:b. A name
  // test skips the processing instruction called b, and a kind test without a target takes both
  // instructions.
  const std::pair<cnode_test, const char*> expected[] = {
      {NameTest<rqname>{{{}, "b"}}, "b "},
      {NameTest<rqname>{{any, "b"}}, "b n:b "},
      {NameTest<rqname>{{namespace_uri("urn:n"), "*"}}, "n:b "},
      {NameTest<rqname>{{any, "*"}}, "r a b n:b e f "},
      {KindTest{KindTest::text}, "'s' 't' "},
      {KindTest{KindTest::comment}, "'k' "},
      {KindTest{KindTest::processing_instruction}, "b z "},
      {KindTest{KindTest::processing_instruction, "z"}, "z "},
  };
  for (const auto& [test, names] : expected) {
    EXPECT_EQ(listed(step(document, axis::descendant, {axis::descendant, test})), names);
  }
  // The axis decides what a name test can match: the same test picks an attribute here, yet on the
  // self axis of that very attribute it selects nothing.
  EXPECT_EQ(listed(step(a, axis::attribute, {axis::attribute, expected[0].first})), "b ");
  EXPECT_TRUE(step(step(a, axis::attribute).head().get_node(), axis::self, "b").empty());
}

TEST_F(navigation, sorting_restores_document_order_behind_a_start) {
  const sequence attributes = step(a, axis::attribute);
  const node f = find(document, "f");
  const sequence shuffled{f, f, attributes[1], find(a, "b"), a, attributes[1]};
  sequence sorted = shuffled;
  // Items before index 1 are left alone, so the leading f stays in front. The rest is sorted, with
  // the attribute after its element a and before the child b.
  sort_in_document_order(sorted, 1);
  EXPECT_EQ(listed(sorted), "f a n:b n:b b f ");
  // The f at the front is not compared with the others, so a second f remains while the repeated
  // attribute is dropped.
  sort_distinct_in_document_order(sorted, 1);
  EXPECT_EQ(listed(sorted), "f a n:b b f ");
  EXPECT_EQ(listed(shuffled), "f f n:b b a n:b ");
}

TEST_F(navigation, typed_values_depend_on_the_kind) {
  EXPECT_EQ(typed_value(a).single().get_atomic().get<AtomicUntyped>(), "st");
  // The attribute is empty but still has one value, unlike the empty element f below, which has
  // none.
  EXPECT_EQ(typed_value(step(find(a, "b"), axis::attribute).single().get_node()).size(), 1);
  for (const node& valueless : {document, find(document, "f"), commentNode("c"), piNode("t", "")}) {
    EXPECT_TRUE(typed_value(valueless).empty());
  }
  EXPECT_EQ(nodeStringValue(piNode("t", " v")).text(), " v");
}

TEST_F(navigation, a_borrowed_text_outlives_every_node_of_its_tree) {
  // The loaded tree is a temporary and is gone after this statement. The value has to keep its
  // text alive by itself, even once another document has been loaded.
  const atomic_value value = nodeStringValue(load_text("<a><b>borrowed</b></a>"));
  load_text("<a><b>replaced</b></a>");
  EXPECT_EQ(value.text(), "borrowed");
}

TEST_F(navigation, languages_and_base_uris_are_inherited) {
  EXPECT_EQ(elemLang(find(document, "f")), "en");
  // The language is declared on r, which the copy of a no longer has above it.
  EXPECT_EQ(elemLang(nodeDeepCopy(a)), std::nullopt);
  EXPECT_EQ(elemUri(find(document, "f"))->text(), "http://h/");
  // With no xml:base above it, a falls back to the address of the document; a constructed element
  // has none to fall back on.
  EXPECT_EQ(elemUri(a)->text(), "file:d.xml");
  EXPECT_FALSE(elemUri(element("x")));
}

TEST_F(navigation, labels_and_annotations) {
  EXPECT_EQ(get_val_name(commentNode("")).simple().name().local, "comment");
  EXPECT_EQ(get_val_name(number(1)).simple().name().local, "int");
  EXPECT_EQ(get_val_name(*docRootElement(document)).relem().name().local, "r");
  EXPECT_EQ(getNodeSym(nsNode("p", {}))->ns().name().local, "p");
  const model_ptr newer = fmkmodel(TextModel{});
  nodeAddType(a, fmkmodel(EmptyModel{}));
  // The second annotation is added through a newly found handle and read through the old one, so
  // it belongs to the node itself. The newest comes first.
  nodeAddType(find(document, "a"), newer);
  EXPECT_EQ(nodeType(a).at(0), newer);
  EXPECT_TRUE(nodeType(nodeDeepCopy(a)).empty());
  EXPECT_EQ(failure_of([&] { nodeType(document); }), "Datamodel: No types in a DocumentNode");
}

TEST_F(navigation, deep_equality_sees_every_difference) {
  const std::vector<std::string> texts = {
      "<a/>",
      "<b/>",
      "<a x='1'/>",
      "<a x='2'/>",
      "<a y='1'/>",
      "<a>t</a>",
      "<a x='1' y='1'/>",
      "<a y='1' x='1'/>",
      "<a><!--t--></a>",
      "<a><?t u?></a>",
      "<a><?u u?></a>",
      "<a><a/><a/></a>",
      "<a><a><a/></a></a>",
  };
  for (const std::string& left : texts) {
    for (const std::string& right : texts) {
      // Both sides are loaded separately, so identity cannot make them equal. Two attributes in a
      // different order count as a difference.
      EXPECT_EQ(item_eq(load_text(left), load_text(right)), left == right) << left << right;
    }
  }
  // Typed values are not compared: the number 1 and the string "1" give equal elements. An empty
  // string as content still differs from no content.
  EXPECT_TRUE(item_eq(element("a", number(1)), element("a", text("1"))));
  EXPECT_FALSE(item_eq(element("a", text("")), element("a")));
  EXPECT_FALSE(item_eq(load_text("<a/>"), docNode({}, sequence{element("a")})));
  EXPECT_FALSE(item_eq(textNode("t"), text("t")));
}

TEST_F(navigation, only_comparing_fails_on_a_mixed_pair) {
  EXPECT_EQ(item_compare(a, document), 1);
  EXPECT_TRUE(item_order(a, a) == 0);
  // A value and a node are merely unordered here, whereas the comparing function below throws for
  // the same pair.
  EXPECT_EQ(item_order(number(1), a), std::partial_ordering::unordered);
  EXPECT_EQ(failure_of([&] { item_compare(number(1), a); }),
            "Parameter_Mismatch: Comparison between a value and a node");
}

}  // namespace
}  // namespace korvu::test

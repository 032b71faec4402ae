/*
 * Checks how content given to element, attribute and document constructors becomes a tree, and
 * which content is refused. The tests build nodes with the fixture's helpers and read them back as
 * markup, axis steps, typed values and comparisons. Part of the work waits until a node is used:
 * some bad content is reported when the tree is first asked for, and a constructed node takes its
 * place in document order at its first use. The order of the calls inside a test therefore
 * matters.
 */
#include "datamodel/constructors.hpp"

#include "datamodel/document_order.hpp"
#include "datamodel/equality.hpp"
#include "datamodel/node_values.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"

namespace korvu::test {
namespace {

using namespace datamodel;
using constructors = with_nodes;

TEST_F(constructors, turn_values_into_text_and_merge_adjacent_texts) {
  // Neighbouring values are joined by a blank, but a value beside a text node is not: "p", "", 1
  // and 2 become "p1 2". The empty string after the comment leaves no node. That makes five
  // children: "p1 2", the comment, b, "qr" and the processing instruction.
  const node made = element("a", {attribute("x", {number(1), number(2)}), textNode("p"),
                                  textNode(""), number(1), number(2), commentNode("c"), text(""),
                                  element("b"), textNode("q"), textNode("r"), piNode("t", " v")});
  EXPECT_EQ(written(made), R"(<a x="1 2">p1 2<!--c--><b/>qr<?t v?></a>)");
  const sequence children = step(made, axis::child);
  EXPECT_EQ(children.size(), 5);
  for (const item& child : children) EXPECT_TRUE(nodeEqual(*child.get_node().parent(), made));
}

TEST_F(constructors, join_attribute_content_with_blanks_except_beside_text_nodes) {
  // The element counts as its value 1, so a blank separates it from "c", while the text node "b"
  // joins both of its neighbours directly: "abc 1".
  const node made = attribute("x", {text("a"), textNode("b"), text("c"), element("e", number(1))});
  EXPECT_EQ(nodeStringValue(made).text(), "abc 1");
  EXPECT_TRUE(typed_value(made).single().is(AtomicUntyped));

  EXPECT_EQ(attrBuildContent(sequence{textNode("a"), textNode("b")}), "ab");
  EXPECT_EQ(failure_of([] { attrBuildContent(sequence{commentNode("c")}); }),
            "Internal_Error: Content of an attribute is not text");
}

TEST_F(constructors, keep_purely_atomic_content_as_a_typed_value_that_copies_inherit) {
  const sequence values{number(1), text("x")};
  // The attribute does not spoil the purely atomic content: the typed value is still the int and
  // the string, not one untyped text.
  const node inner = element("b", {attribute("n", number(7)), number(1), text("x")});
  EXPECT_TRUE(value_eq(typed_value(inner), values));
  // The value has to survive two steps, being placed inside another element and then the deep copy
  // of that element.
  const node copy = find(nodeDeepCopy(element("a", {element("c", number(0)), inner})), "b");
  EXPECT_TRUE(value_eq(typed_value(copy), values));
  EXPECT_EQ(test::int_value(typed_value(step(copy, axis::attribute).single().get_node())), 7);
  // A single child element is enough to turn the typed value into one untyped item.
  EXPECT_TRUE(typed_value(element("a", {number(1), element("b")})).single().is(AtomicUntyped));

  const atomic_value other = number(9).get_atomic();
  // The change must stay with b; its sibling c in the same copied tree still has the value 0
  // afterwards.
  change_typed_value(copy, {&other, 1});
  EXPECT_EQ(test::int_value(typed_value(copy)), 9);
  EXPECT_EQ(test::int_value(typed_value(find(*copy.parent(), "c"))), 0);
}

TEST_F(constructors, take_a_typed_value_and_attributes_from_anywhere_when_asked_to) {
  const relem_symbol name = relem_symbol::intern({{}, "a"});
  const std::vector values{number(1).get_atomic(), number(2).get_atomic()};
  // With an empty text the attribute is written from its values, as "1 2". The next attribute has
  // the text "t", which is written in place of the same values.
  const node x = attrNodeWithValue(rattr_symbol::intern({{}, "x"}), "", values);
  const node y = attrNodeWithValue(rattr_symbol::intern({{}, "y"}), "t", values);
  // Unlike the ordinary constructor, this one accepts attributes after an element and moves them
  // to the start tag. The typed value is the one passed in, although the content is just an
  // element.
  const node with_children = elemNodeWithValue(
      name, sequence{element("b"), x, nsNode("p", namespace_uri("urn:p")), y}, values);
  EXPECT_EQ(written(with_children), R"(<a x="1 2" y="t"><b/></a>)");
  EXPECT_EQ(step(with_children, axis::attribute).size(), 2);
  EXPECT_EQ(typed_value(with_children).size(), 2);
  EXPECT_EQ(written(elemNodeWithValue(name, {}, values)), "<a>1 2</a>");
}

TEST_F(constructors, put_the_children_of_a_document_in_its_place) {
  const node made = docNode({}, sequence{textNode("y"), element("c"), textNode("z")});
  // The documents dissolve into their children, and texts that meet at the seams merge: "x" with
  // "y", and "z" with "w". The five children are "xy", c, "zw", the comment and b.
  const node outer = element("a", {text("x"), made, text("w"), load_text("<!--k--><b>t</b>")});
  EXPECT_EQ(written(outer), "<a>xy<c/>zw<!--k--><b>t</b></a>");
  EXPECT_EQ(step(outer, axis::child).size(), 5);
  EXPECT_EQ(step(made, axis::child).size(), 3);  // numbered now
  // The same document is used again after its own children have been asked for, since a document
  // that has been used must be merged in the same way as a fresh one.
  EXPECT_EQ(step(element("a", {text("x"), made, text("w")}), axis::child).size(), 3);
  EXPECT_EQ(written(docNode({}, sequence{made, load_text("<b/>")})),
            "<?xml version=\"1.0\"?>\ny<c/>z<b/>");
}

TEST_F(constructors, refuse_misplaced_and_repeated_attributes) {
  const node x = attribute("x", {});
  const auto failure = [](const sequence& content) {
    return failure_of([&] { element("a", content); });
  };
  // The message depends on what stands directly before the late attribute: here the element b, in
  // the next case the number 1.
  EXPECT_EQ(failure({x, number(1), element("b"), attribute("y", {})}),
            "Type_Error: Attributes must precede nodes in element content.");
  EXPECT_EQ(failure({element("b"), number(1), x}),
            "Type_Error: Attributes must precede atomic values in element content.");
  EXPECT_EQ(failure({x, attribute("y", {}), x}), "Datamodel: Duplicate attribute: x");
  EXPECT_EQ(failure({x, attribute("y", {})}), "no error");
  // The document is accepted although it holds an attribute. The conflict shows once the enclosing
  // element is written, which is why the next two checks write the tree instead of just
  // constructing it.
  const node hiding = docNode({}, sequence{x});
  EXPECT_EQ(failure_of([&] {
              written(element("a", {x, hiding}));
            }),
            "Datamodel: Duplicate attribute: x");
  EXPECT_EQ(failure_of([&] {
              written(element("a", {text("t"), hiding}));
            }),
            "Type_Error: Attributes must precede nodes in element content.");
  EXPECT_EQ(failure_of([] { docNode({}, sequence{text("a")}); }),
            "Wrong_Args: Document node cannot contain values");
}

TEST_F(constructors, give_children_identities_of_their_own) {
  // Placing a node in new content copies it: the copy is equal in value but has another identity,
  // and its root is the new element. The original, loaded or constructed, stays where it was, so
  // the constructed one still has no parent.
  const node loaded = find(load_text("<r><b x='1'>t<c/></b></r>"), "b");
  const node made = element("m");
  const node outer = element("a", {loaded, made});
  EXPECT_FALSE(nodeEqual(find(outer, "b"), loaded));
  EXPECT_TRUE(item_eq(find(outer, "b"), loaded));
  EXPECT_TRUE(nodeEqual(find(outer, "c").root(), outer));
  EXPECT_FALSE(nodeEqual(find(outer, "m"), made));
  EXPECT_FALSE(made.parent());
}

// Building a tree releases the children that only it holds; those held elsewhere stay whole.
TEST_F(constructors, keep_children_held_elsewhere_while_the_tree_is_built) {
  const node kept = element("k", text("t"));
  const node twice = element("w");
  // The node kept occurs at two depths and twice occurs two times in a row, while u and v are held
  // by nothing but this content.
  const node outer = element("a", {element("u", kept), kept, twice, twice, element("v")});
  EXPECT_EQ(step(outer, axis::child).size(), 5);
  EXPECT_EQ(written(outer), "<a><u><k>t</k></u><k>t</k><w/><w/><v/></a>");
  EXPECT_EQ(written(sequence{kept, twice}), "<k>t</k><w/>");
  EXPECT_FALSE(nodeEqual(find(outer, "k"), kept));
}

// A failed build has already released part of the content, so trying again must not give a tree.
TEST_F(constructors, fail_alike_whenever_a_failed_tree_is_asked_for) {
  // Construction succeeds here; the attribute hidden in the last document follows the element c
  // and is found when the children are asked for.
  const node outer = element(
      "a", {element("c"), docNode({}, sequence{}), docNode({}, sequence{attribute("x", {})})});
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(failure_of([&] { step(outer, axis::child); }),
              "Type_Error: Attributes must precede nodes in element content.");
  }
}

TEST_F(constructors, take_their_place_in_document_order_when_first_used) {
  const node first = element("first", element("x"));
  const node second = element("second");
  const node third = element("third");
  nodeStringValue(first);  // these two uses need no identity
  step(first, axis::parent);
  third.element_name();
  const node loaded = load_text("<a/>");
  written(second);
  // The places were taken in the order third, loaded, second, and then first, which is used for
  // the first time by the find at the start of this list. The order of construction plays no part.
  sequence all{find(first, "x"), first, second, loaded, third, first};
  sort_distinct_in_document_order(all);
  EXPECT_EQ(written(all), "<third/><?xml version=\"1.0\"?>\n<a/><second/><first><x/></first><x/>");
}

TEST(nodeid, an_xml_id_names_one_node_of_each_document) {
  // The same identifier may occur in documents 0 and 1. A second use within document 0 throws and
  // leaves node 7 without an identifier, and looking in a document that lacks it throws as well.
  const nodeid first = nodeids::build_nodeid_with_ID(0, 5, "k");
  nodeids::build_nodeid_with_ID(1, 6, "k");
  EXPECT_EQ(nodeids::node_lookup_from_IDREF(0, "k"), first);
  EXPECT_EQ(nodeids::lookup_external_identifier(first), "k");
  EXPECT_EQ(failure_of([] { nodeids::build_nodeid_with_ID(0, 7, "k"); }),
            "Datamodel: Node with ID : k already exists in document 0");
  EXPECT_EQ(nodeids::lookup_external_identifier({0, 7}), std::nullopt);
  EXPECT_EQ(failure_of([] { nodeids::node_lookup_from_IDREF(3, "k"); }),
            "Datamodel: No node with ID : k in document 3");
}

}  // namespace
}  // namespace korvu::test

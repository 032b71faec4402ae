/*
 * Checks what is left after nodes are deleted, either with their subtree or with their children
 * handed to the parent. A fresh document is loaded for each test, so one deletion cannot affect
 * another test. The fixture keeps handles to nodes that are then deleted, which shows what such a
 * handle still answers and what makes it throw.
 */
#include "datamodel/deletion.hpp"

#include "datamodel/equality.hpp"
#include "datamodel/node_values.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"

namespace korvu::test {
namespace {

using namespace datamodel;

constexpr std::string_view deleted = "Datamodel: This node has been deleted !";

void remove(const item& target) { delete_node_with_children(target); }

class deletion : public with_nodes {
 protected:
  // The root has to be declared before a and b, because members are initialised in this order and
  // both are searched for beneath it.
  const node root = find(load_text("<r x='1' y='2'>p<a z='3'>s<b>t</b></a>q<c/></r>"), "r");
  const node a = find(root, "a");
  const node b = find(root, "b");
};

TEST_F(deletion, takes_a_subtree_or_an_attribute_out_of_every_view) {
  remove(a);
  remove(step(root, axis::attribute, "x").single());
  EXPECT_EQ(written(root), R"(<r y="2">pq<c/></r>)");
  EXPECT_EQ(step(root, axis::child).size(), 3);  // the two texts stay apart
  EXPECT_EQ(step(root, axis::descendant).size(), 3);
  EXPECT_EQ(step(root, axis::attribute).size(), 1);
  EXPECT_EQ(nodeStringValue(root).text(), "pq");
  // Copying, comparing and constructing must skip the deleted nodes just as writing does.
  EXPECT_TRUE(item_eq(root, nodeDeepCopy(root)));
  EXPECT_EQ(written(element("w", root)), R"(<w><r y="2">pq<c/></r></w>)");
}

TEST_F(deletion, leaves_nodes_that_have_a_value_but_no_identity) {
  // Because b goes first, the text of a is "s" and no longer "st". A deleted node still gives its
  // string value and its parent, but comparing, stepping, writing or deleting it again throws.
  remove(b);
  remove(a);
  EXPECT_EQ(nodeStringValue(a).text(), "s");
  EXPECT_TRUE(nodeEqual(*a.parent(), root));
  EXPECT_EQ(failure_of([&] { remove(b); }), deleted);
  EXPECT_EQ(failure_of([&] { nodeEqual(a, a); }), deleted);
  EXPECT_EQ(failure_of([&] { step(a, axis::child); }), deleted);
  EXPECT_EQ(failure_of([&] { written(a); }), deleted);
}

TEST_F(deletion, wants_exactly_one_node) {
  EXPECT_EQ(failure_of([&] {
              delete_node_with_children({a, b});
            }),
            "Datamodel: Delete node operation: Expecting a single node but got a sequence");
  EXPECT_EQ(failure_of([] { remove(number(1)); }),
            "Datamodel: Delete node operation: Expecting a single nodes but got a value");
}

TEST_F(deletion, can_leave_the_children_to_the_parent) {
  delete_node_paste_children(item(a));
  EXPECT_EQ(written(root), R"(<r x="1" y="2">ps<b>t</b>q<c/></r>)");
  // The children are now "p", "s", b, "q" and c; the text inside b makes the sixth descendant.
  EXPECT_EQ(step(root, axis::child).size(), 5);
  EXPECT_EQ(step(root, axis::descendant).size(), 6);
  EXPECT_TRUE(nodeEqual(*b.parent(), root));
  const node copy = nodeDeepCopy(root);
  EXPECT_TRUE(nodeEqual(*find(copy, "b").parent(), copy));
  // By now b belongs to the root, so it goes with the root even though its former parent was
  // deleted earlier.
  remove(root);
  EXPECT_FALSE(b.is_alive());
}

TEST_F(deletion, does_not_reach_nodes_that_were_constructed_before) {
  // Neither w is read before the end, yet the first still shows b and the second still shows a.
  // Content is thus fixed at construction and not at first use.
  const node before = element("w", a);
  remove(b);
  const node between = element("w", a);
  delete_node_paste_children(item(a));
  EXPECT_EQ(written(element("v", {before, between})),
            R"(<v><w><a z="3">s<b>t</b></a></w><w><a z="3">s</a></w></v>)");
}

TEST_F(deletion, works_on_constructed_trees) {
  const node made = element("w", {element("x"), element("y", number(1))});
  // This holds its own copy of the tree, so the deletions below leave its y with the value 1.
  const node earlier = element("v", made);
  remove(find(made, "x"));
  remove(step(find(made, "y"), axis::child).single());
  EXPECT_EQ(written(made), "<w><y/></w>");  // the typed value went with the text
  EXPECT_EQ(test::int_value(typed_value(find(earlier, "y"))), 1);
  remove(made);
  EXPECT_EQ(failure_of([&] { made.element_name(); }), deleted);
}

}  // namespace
}  // namespace korvu::test

// Inputs on which recursion would overflow the stack, or quadratic work would take minutes.

#include "datamodel/deletion.hpp"
#include "datamodel/equality.hpp"
#include "datamodel/node_names.hpp"
#include "datamodel/node_values.hpp"
#include "support/nodes.hpp"

namespace korvu::test {
namespace {

using namespace datamodel;
using scale = with_nodes;

// Large enough for the depth and length to matter: work quadratic in it would be about 10^10
// steps.
constexpr int many = 100'000;

TEST_F(scale, a_deep_document_is_walked_copied_compared_written_and_deleted) {
  const std::string xml = repeated("<a>t", many) + "<z/>" + repeated("</a>", many);
  const node root = find(load_text(xml), "a");
  // The ancestors are the 100,000 a elements and the document node above them.
  EXPECT_EQ(step(find(root, "z"), axis::ancestor).size(), many + 1);
  EXPECT_EQ(elemLang(find(root, "z")), std::nullopt);
  EXPECT_EQ(nodeStringValue(root).text().size(), many);
  EXPECT_TRUE(item_eq(root, nodeDeepCopy(root)));
  EXPECT_TRUE(written(root) == xml);
  conf::settings().xquery_whitespace_on = false;
  // Two spaces for each of 100,000 levels would add up to some 10^10 bytes, so indentation has to
  // stop growing with depth to stay below 300 bytes per level.
  EXPECT_LT(written(root).size(), 300 * many);

  const sequence inner = step(root, axis::descendant, "a");
  // Document order puts the innermost a last, so going backwards deletes each element after those
  // inside it. The outermost a is not its own descendant, so it stays with its first text.
  for (std::size_t rest = inner.size(); rest > 0; --rest)
    delete_node_with_children(inner[rest - 1]);
  EXPECT_EQ(written(nodeDeepCopy(root)), "<a>t</a>");
}

TEST_F(scale, a_chain_of_constructors_is_copied_once_even_if_each_link_is_named) {
  node chain = element("z");
  for (int link = 0; link < many; ++link) {
    // The link before becomes a child here. Copying the whole tree below at each link would make
    // about 10^10 node copies.
    chain = element("a", {chain, text("t")});
    get_val_name(chain);
  }
  EXPECT_EQ(nodeStringValue(chain).text().size(), many);
  // Below the outermost a are 99,999 a elements, 100,000 texts and one z.
  EXPECT_EQ(step(chain, axis::descendant).size(), 2 * many);
}

TEST_F(scale, siblings_are_deleted_one_by_one) {
  const node root = find(load_text("<r>" + repeated("<a/>", many) + "</r>"), "r");
  for (const item& child : step(root, axis::child)) delete_node_with_children(child);
  EXPECT_EQ(written(root), "<r/>");
}

TEST_F(scale, an_element_has_as_many_namespaces_as_attributes) {
  sequence attributes;
  for (int each = 0; each < many; ++each) {
    const std::string name = "many" + std::to_string(each);
    // The local name is x throughout, so the attributes differ by namespace alone.
    const rqname expanded{namespace_uri("urn:" + name), "x"};
    attributes.push_back(attrNode(rattr_symbol::intern(namespace_prefix(name), expanded), {}));
  }
  const node made = element("r", attributes);
  EXPECT_TRUE(item_eq(find(load_text(written(made)), "r"), made));
}

}  // namespace
}  // namespace korvu::test

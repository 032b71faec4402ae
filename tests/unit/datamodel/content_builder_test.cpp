#include "datamodel/content_builder.hpp"

#include <functional>

#include "datamodel/document_order.hpp"
#include "datamodel/draft.hpp"
#include "datamodel/node_names.hpp"
#include "datamodel/node_values.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"

namespace korvu::test {
namespace {

using namespace datamodel;
using content_builder_test = with_nodes;

relem_symbol name_of(const std::string& local) { return relem_symbol::intern({{}, local}); }

// A builder builds in place once its content has a few items, such as these.
void fill(content_builder& builder) {
  for (int i = 0; i < 8; ++i) builder.add(element("f"));
}

// The element `c` with this content, built in place inside `r`.
node built_in_place(const sequence& content) {
  content_builder builder(name_of("r"));
  EXPECT_FALSE(builder.open_element(name_of("c")));
  fill(builder);
  EXPECT_TRUE(builder.open_element(name_of("c")));
  builder.add(content);
  builder.close_element();
  return find(std::move(builder).finish(), "c");
}

// What a reader sees of a node: its markup, and the typed value of it and of its attributes, with
// their types.
std::string seen(const node& made) {
  std::string text = written(made);
  for (const sequence& value : {typed_value(made), step(made, axis::attribute)}) {
    for (const item& part : value) {
      const sequence typed = part.is_node() ? typed_value(part.get_node()) : sequence{part};
      for (const item& atomic : typed) {
        text += ' ' + std::to_string(static_cast<int>(atomic.get_atomic().type())) + ':';
        text += string_of_item(atomic).text();
      }
    }
  }
  return text;
}

TEST_F(content_builder_test, builds_what_the_plain_constructor_builds_and_fails_alike) {
  const node loaded = find(load_text("<d k='1'><e>t</e><!--c--></d>"), "d");
  const node large = element("big", [] {
    sequence children;
    for (int i = 0; i < 100; ++i) children.push_back(element("x", number(i)));
    return children;
  }());
  const std::vector<std::function<sequence()>> contents = {
      [] { return sequence{number(1), text(""), number(2), element("b"), number(3), text("x")}; },
      [] {
        return sequence{attribute("k", {number(7)}), number(1), text("x")};
      },
      [] {
        return sequence{text(""), text("")};
      },
      [] {
        return sequence{textNode("t"), number(1), textNode(""), number(2), textNode("u")};
      },
      [] {
        return sequence{commentNode("c"), piNode("p", " v"), number(1)};
      },
      [] {
        return sequence{docNode({}, sequence{element("b"), textNode("y")}), number(1)};
      },
      [&] {
        return sequence{attribute("z", {}), loaded, step(loaded, axis::attribute)[0]};
      },
      [&] {
        return sequence{step(loaded, axis::attribute)[0], loaded, large, number(5)};
      },
      [&] {
        return sequence{number(1), large, attribute("k", {})};
      },
      [&] {
        return sequence{element("b"), attribute("k", {})};
      },
      [] {
        return sequence{number(1), attribute("k", {})};
      },
      [] {
        return sequence{attribute("k", {}), attribute("l", {}), attribute("k", {})};
      },
      [] {
        return sequence{attribute("k", {number(1)}), nsNode("p", namespace_uri("urn:p"))};
      },
  };
  for (std::size_t row = 0; row < contents.size(); ++row) {
    SCOPED_TRACE(row);
    std::string plain;
    const std::string plain_failure =
        failure_of([&] { plain = seen(element("c", contents[row]())); });
    std::string built;
    const std::string built_failure =
        failure_of([&] { built = seen(built_in_place(contents[row]())); });
    EXPECT_EQ(built, plain);
    EXPECT_EQ(built_failure, plain_failure);
  }
}

// The tree keeps no empty text and nothing of an empty document, but the plain constructors count
// them as nodes, before which no attribute may come. So the builder refuses the attribute too,
// whether it has begun its tree or not, and in the root or a child.
TEST_F(content_builder_test, counts_an_empty_text_or_document_as_a_node_before_an_attribute) {
  const std::vector<std::pair<const char*, std::function<void(content_builder&)>>> empties = {
      {"constructed text", [](content_builder& into) { into.add_text(text("").get_atomic()); }},
      {"text", [](content_builder& into) { into.add(textNode("")); }},
      {"document", [](content_builder& into) { into.add(docNode({}, {})); }},
      {"copied text", [](content_builder& into) { into.add(nodeDeepCopy(textNode(""))); }},
  };
  const auto add_children = [](content_builder& into, int count) {
    for (int i = 0; i < count; ++i) {
      if (!into.open_element(name_of("e")))
        into.add(element("e"));
      else
        into.close_element();
    }
  };
  for (const auto& [empty, adds_empty] : empties) {
    // A lambda may not capture a structured binding under every compiler that builds the tests.
    const std::function<void(content_builder&)>& add_empty = adds_empty;
    for (const bool in_child : {false, true}) {
      for (const int children : {0, 5, 9}) {
        SCOPED_TRACE(std::string(empty) + (in_child ? " in a child, " : ", ") +
                     std::to_string(children) + " children");
        const std::string failure = failure_of([&] {
          content_builder builder(name_of("r"));
          if (in_child) {
            fill(builder);
            EXPECT_TRUE(builder.open_element(name_of("c")));
          }
          add_empty(builder);
          builder.add(attribute("a", {number(1)}));
          add_children(builder, children);
          if (in_child) builder.close_element();
          std::move(builder).finish();
        });
        EXPECT_EQ(failure, "Type_Error: Attributes must precede nodes in element content.");
      }
    }
  }
}

// Once a large constructed node comes, the elements still open collect the rest as items.
TEST_F(content_builder_test, goes_back_to_items_and_keeps_the_order_of_the_content) {
  const node large = element("big", [] {
    sequence children;
    for (int i = 0; i < 100; ++i) children.push_back(element("x"));
    return children;
  }());
  content_builder builder(name_of("r"));
  builder.add(number(1));
  fill(builder);
  ASSERT_TRUE(builder.open_element(name_of("a")));
  builder.add(sequence{attribute("k", {number(2)}), number(3), number(4)});
  ASSERT_TRUE(builder.open_element(name_of("b")));
  builder.add(sequence{number(5), large, number(6)});
  EXPECT_FALSE(builder.open_element(name_of("c")));
  builder.add(element("c"));
  builder.close_element();
  builder.add(number(7));
  builder.close_element();
  builder.add(number(8));
  const node made = std::move(builder).finish();
  EXPECT_EQ(written(made), "<r>1" + repeated("<f/>", 8) + "<a k=\"2\">3 4<b>5<big>" +
                               repeated("<x/>", 100) + "</big>6<c/></b>7</a>8</r>");
  EXPECT_EQ(typed_value(find(made, "a")).size(), 1);  // untyped: it has children
}

// A document refuses values and attributes; the items then go to its plain constructor. It begins
// its tree at its first element, which is most often all of it.
TEST_F(content_builder_test, builds_a_document_or_hands_its_items_to_the_plain_constructor) {
  const any_uri uri = any_uri::process_uri("file:made.xml");
  const auto plain = [&](std::span<const item> items) { return docNode(uri, items); };
  const auto built = [&](const sequence& content) {
    content_builder builder(uri, plain);
    EXPECT_TRUE(builder.open_element(name_of("a")));  // at once, unlike an element
    builder.close_element();
    builder.add(content);
    return std::move(builder).finish();
  };
  const node made = built(sequence{textNode(""), commentNode("c"), element("b")});
  EXPECT_EQ(made.kind(), DocumentNode);
  EXPECT_EQ(
      written(made),
      written(docNode(uri, sequence{element("a"), textNode(""), commentNode("c"), element("b")})));
  EXPECT_EQ(docUri(made).text(), uri.text());
  EXPECT_EQ(failure_of([&] {
              built(sequence{element("b"), number(1)});
            }),
            "Wrong_Args: Document node cannot contain values");
}

// A built tree takes its document identifier on first use, like any constructed node.
TEST_F(content_builder_test, takes_its_place_in_document_order_when_first_used) {
  content_builder builder(name_of("r"));
  fill(builder);
  ASSERT_TRUE(builder.open_element(name_of("x")));
  builder.close_element();
  const node made = std::move(builder).finish();
  ASSERT_TRUE(made.pending() && made.pending()->built());
  EXPECT_EQ(nodeStringValue(made).text(), "");
  const std::string tree = "<r>" + repeated("<f/>", 8) + "<x/></r>";
  const node outer = element("o", made);  // copies without giving it a place
  EXPECT_EQ(written(outer), "<o>" + tree + "</o>");
  const node loaded = load_text("<a/>");
  sequence all{made, loaded, find(made, "x")};
  sort_distinct_in_document_order(all);
  EXPECT_EQ(written(all), "<?xml version=\"1.0\"?>\n<a/>" + tree + "<x/>");
}

}  // namespace
}  // namespace korvu::test

/*
 * Small schemas are written in query syntax and XML texts are validated against them as event
 * streams. The resulting trees are checked for typed values, order and kept declarations, and
 * misfits for the exact message. The helper validated makes the schema and returns the document
 * node, so most tests first find the root r in it; value_of then reads the typed value of one
 * node. The last tests use many names, deep nesting and long content.
 */
#include "datamodel/validation.hpp"

#include "datamodel/constructors.hpp"
#include "datamodel/deletion.hpp"
#include "datamodel/node_values.hpp"
#include "parsing/query/parseutil.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"

namespace korvu::test {
namespace {

using namespace datamodel;
using validating = with_nodes;

// The root is the element r with this content. The declarations may use the type "number".
node validated(const std::string& content, std::string_view xml) {
  // The schema needs this binding to resolve the xsd prefix in the declarations; the document's
  // own prefixes come from its events.
  const nsenv env =
      nsenv::empty_nsenv().add_ns(namespace_prefix("xsd"), namespace_uri(namespaces::xsd_uri));
  // The declarations are parsed as the prolog of a query, with the given content placed inside
  // element r.
  const query_module prolog = parseutil::parseStringFXQuery(
      "define type number { xsd:integer } define element r { " + content + " }");
  const schema types = create_schema(env, {}, uelem_symbol::intern({{}, "r"}), prolog.sort_decls);
  event_stream events = sax::open_xml_stream_from_string(xml, error_dialect::tree);
  return validation::validate_document(types, {}, events).single().get_node();
}

atomic_value value_of(const item& typed) {
  // Fails unless the typed value is exactly one item, so a test cannot pass on an empty value or a
  // list.
  return typed_value(typed.get_node()).single().get_atomic();
}

TEST_F(validating, gives_typed_values_and_keeps_the_order_of_attributes) {
  const node document = validated(
      "attribute a { xsd:boolean }?, attribute b { xsd:QName }, attribute c { xsd:date }?,"
      "element n { type number }+, element s { xsd:string }*, element e { () }",
      "<!--k--><r b='v:x' c='2002-11-15' a='1' xmlns:v='urn:v'> <n>4<!--k-->2</n> <n>7</n>"
      "<s> </s><s/><e></e> </r>");
  const node root = find(document, "r");
  // The attributes stay in the order of the document, b, c, a, and do not take that of the schema,
  // a, b, c.
  EXPECT_EQ(written(step(root, axis::attribute)), R"(<_ b="v:x"><_ c="2002-11-15"><_ a="1">)");
  // Each keeps the declaration that was in scope for it.
  const std::string declared = R"( xmlns:v="urn:v")";
  // White space between the elements is dropped, as the content of r allows no text, but the blank
  // inside s is its string value. An empty s is written with two tags because it holds an empty
  // text, while e, whose type is empty, has no child.
  EXPECT_EQ(written(step(root, axis::child)), "<n" + declared + ">4<!--k-->2</n><n" + declared +
                                                  ">7</n><s" + declared + "> </s><s" + declared +
                                                  "></s><e" + declared + "/>");
  const sequence attributes = step(root, axis::attribute);
  // The prefix in the value is resolved by the declarations in scope in the document.
  EXPECT_EQ(value_of(attributes[0]).get<AtomicQName>().name().uri.text, "urn:v");
  EXPECT_EQ(value_of(attributes[1]).type(), AtomicDate);
  EXPECT_TRUE(value_of(attributes[2]).get<AtomicBoolean>());
  // The text on both sides of the comment is joined before it is read: 4 and 2 give 42.
  EXPECT_EQ(value_of(find(root, "n")).get<AtomicInteger>(), integer(42));
  // The comment before the root is kept beside r.
  EXPECT_EQ(step(document, axis::child).size(), 2);
  // An element of a simple type has a text child, though it be empty.
  for (const item& each : step(root, axis::child, "s")) {
    EXPECT_EQ(step(each.get_node(), axis::child, node_filter(TextNode)).size(), 1);
  }
}

// A value that its own text spells is read again from the text; the others are kept.
TEST_F(validating, keeps_typed_values_through_copies_and_loses_them_with_their_text) {
  const node document =
      validated("attribute a { xsd:int }, element n { type number }*, element s { xsd:string }*",
                "<r a='7'><n>12</n><n>3<!--k--></n><s>x</s></r>");
  const node root = find(document, "r");
  // The original and its copy must give the same values, which shows that copying keeps the types
  // and not just the text.
  for (const node& each : {root, nodeDeepCopy(root)}) {
    const sequence numbers = step(each, axis::child, "n");
    EXPECT_EQ(value_of(numbers[0]).get<AtomicInteger>(), integer(12));
    EXPECT_EQ(value_of(numbers[1]).get<AtomicInteger>(), integer(3));
    EXPECT_EQ(value_of(step(each, axis::attribute)[0]).get<AtomicInt>(), 7);
    EXPECT_EQ(value_of(step(each, axis::child, "s")[0]).type(), AtomicString);
  }
  const sequence numbers = step(root, axis::child, "n");
  for (const item& number : numbers) {
    // Takes away the text that the value was read from. The second n still has its comment
    // afterwards, the first has no child left.
    delete_node_with_children(step(number.get_node(), axis::child, node_filter(TextNode)));
    const sequence left = typed_value(number.get_node());
    // Either answer will do, as long as the integer from before is gone.
    EXPECT_TRUE(left.empty() || left.single().get_atomic().type() == AtomicUntyped);
  }
}

TEST_F(validating, reports_what_does_not_fit) {
  const std::string a = "element a { () }";
  // Each row holds the content of r, a document and the message expected. A name that fits two
  // choices is refused as ambiguous, so a beside a wildcard fails, while b, tried first in one
  // row, fits the wildcard alone. One attribute wildcard takes one attribute: with x, y and z
  // given, x goes to its own unit, y to the wildcard, and z is the duplicate.
  const std::string cases[][3] = {
      {"()", "<x/>", "No matching type for element: x"},
      {a + "?", "<r><a/><a/></r>", "No matching type for element: a"},
      {a + " | element * { () }", "<r><a/></r>", "Non deterministic content model for element: a"},
      {"()", "<r>\n</r>", "Non empty element: r matched against empty element model"},
      {a, "<r/>", "Reached end of element content on non-empty type: element a {()}"},
      {a, "<r>t</r>", "Text in a non-mixed content element of type: element a {()}"},
      {"xsd:string", "<r><a/></r>", "Element in a value content element of type: xsd:string"},
      {a + ", text", "<r>t<a/></r>", "No matching type for text node \"t\""},
      {a + ", text", "<r xml:space='preserve'> <a/>t</r>", "No matching type for text node \" \""},
      {"text | text", "<r>t</r>", "Non deterministic content model:text | text"},
      {"attribute * { xsd:int }", "<r x='1' y='2'/>", "Duplicate attribute: *:*"},
      {"attribute x { xsd:int }", "<r/>", "No matching attribute for required attribute: x"},
      {"()", "<r x='1'/>", "Some unmatched attribute in attribute model"},
      // The optional units come first, and an attribute goes to the first unit that it fits.
      {"attribute x { xsd:int }, attribute * { xsd:int }?", "<r x='1'/>",
       "No matching attribute for required attribute: x"},
      {"attribute x { xsd:int }?, attribute * { xsd:int }?", "<r x='1' y='2' z='3'/>",
       "Duplicate attribute: *:*"},
      {"(element * { () } | " + a + ")*", "<r><b/><a/></r>",
       "Non deterministic content model for element: a"},
      {"xsd:int*", "<r>1</r>", "Text: 1 does not match a simple content model: xsd:int*"},
      {"type number", "<r> 1</r>", "Text: \" 1\" not an integer value"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(failure_of([&] { validated(each[0], each[1]); }), "Validation_Error: " + each[2]);
  }
  // The blank before a is ignored here even though the model allows text later on. With xml:space
  // set to preserve, as in the table, the same blank counts as text and does not fit.
  EXPECT_EQ(failure_of([&] { validated(a + ", text", "<r> <a/>t</r>"); }), "no error");
  EXPECT_EQ(failure_of([] {
              // A default schema names no root, so even the smallest document has to be refused.
              event_stream events = sax::open_xml_stream_from_string("<r/>");
              validation::validate_document(schema(), {}, events);
            }),
            "Validation_Error: Cannot validate against a schema without a root");
}

// Names are found among many declared ones by name, and wildcards among them keep their place.
TEST_F(validating, finds_each_of_many_declared_names) {
  std::string choices = "element w { xsd:string }";
  std::string attributes;
  for (int i = 0; i < 300; ++i) {
    // Odd numbers are integers and even ones strings, so a name matched to its neighbour's
    // declaration would show in the type of the value.
    const std::string type = i % 2 ? "xsd:int" : "xsd:string";
    choices += " | element e" + std::to_string(i) + " { " + type + " }";
    // Just a0 is required; the others are optional, so a document can leave them out.
    attributes += "attribute a" + std::to_string(i) + " { " + type + " }" + (i ? "?, " : ", ");
  }
  // Placed after the 300 names, the wildcard gets what none of them fits, here the attribute d.
  attributes += "attribute * { xsd:date }";
  const node root = find(validated(attributes + ", (" + choices + ")*",
                                   "<r a7='7' a0='0' a299='299' d='2002-01-01'><e299>1</e299>"
                                   "<w>x</w><e0>2</e0><e299>3</e299></r>"),
                         "r");
  const sequence values = step(root, axis::attribute);
  // Values follow the order in the document: a7 is an int, a0 a string, a299 is passed over, and d
  // has its date type from the wildcard.
  EXPECT_EQ(value_of(values[0]).type(), AtomicInt);
  EXPECT_EQ(value_of(values[1]).type(), AtomicString);
  EXPECT_EQ(value_of(values[3]).type(), AtomicDate);
  const sequence children = step(root, axis::child);
  // Stops the test here if the count is wrong, since the lines below index into the sequence.
  ASSERT_EQ(children.size(), 4);
  EXPECT_EQ(value_of(children[0]).get<AtomicInt>(), 1);
  EXPECT_EQ(value_of(children[2]).type(), AtomicString);
  // Both attributes given are valid, so the one thing missing is the required a0.
  EXPECT_EQ(failure_of([&] { validated(attributes, "<r a7='7' d='2002-01-01'/>"); }),
            "Validation_Error: No matching attribute for required attribute: a0");
  // The names end at e299, so e300 is the first one that no declaration covers.
  EXPECT_EQ(failure_of([&] { validated("(" + choices + ")*", "<r><e300/></r>"); }),
            "Validation_Error: No matching type for element: e300");
}

TEST_F(validating, copes_with_very_deep_and_very_long_documents) {
  const std::string deep = repeated("<r>", 100'000) + repeated("</r>", 100'000);
  // The model of r refers to r itself, so one short declaration covers all 100,000 levels.
  EXPECT_EQ(step(validated("element r?", deep), axis::descendant).size(), 100'000);
  const std::string wide = "<r>" + repeated("<a/><b/>", 100'000) + "</r>";
  const node document = validated("(element a { () }, element b { () }?)*", wide);
  // The 100,000 pairs and r itself. As b is optional, the validator has to decide after each a
  // whether a pair goes on or a new one begins.
  EXPECT_EQ(step(document, axis::descendant).size(), 200'001);

  // The typed texts fill several shared blocks, and each keeps its own bytes.
  std::string texts = "<r>";
  for (int i = 0; i < 30'000; ++i) texts += "<s>" + std::to_string(i) + "</s>";
  const sequence strings =
      step(validated("element s { xsd:string }*", texts + "</r>"), axis::descendant, "s");
  ASSERT_EQ(strings.size(), 30'000);
  // The numbers are all different, so a text that was overwritten or mixed up with another would
  // be found.
  for (int i = 0; i < 30'000; ++i) EXPECT_EQ(value_of(strings[i]).text(), std::to_string(i));
}

}  // namespace
}  // namespace korvu::test

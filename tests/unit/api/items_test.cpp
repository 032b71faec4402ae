/*
 * Checks the items a host program builds through the C++ interface: that atomic values pass
 * through a query unchanged, that built nodes serialise and navigate as XML, and that bad input is
 * refused. Values go in through the `xs_` and node constructors and come back through accessors or
 * serialised text. Expected failures go through `error_of`, which turns the throw into a value
 * whose kind or exact message is compared.
 */
#include <gtest/gtest.h>

#include <korvu/korvu.hpp>

#include "api_support.hpp"

namespace korvu::api {
namespace {

TEST(Objects, AtomicValuesKeepTheirTypeThroughAQuery) {
  const std::pair<ItemPtr, std::string> cases[] = {
      {xs_string("a"), "xs:string"},   {xs_boolean(true), "xs:boolean"},
      {xs_int(5), "xs:int"},           {xs_integer(1LL << 40), "xs:integer"},
      {xs_decimal(2), "xs:decimal"},   {xs_float(0.5), "xs:float"},
      {xs_double(0.5), "xs:double"},   {xs_anyURI("urn:a"), "xs:anyURI"},
      {xs_untyped("u"), "xs:untyped"}, {xs_QName("urn:a", "b"), "xs:QName"},
  };
  for (const auto& [object, type] : cases) {
    // The query returns two items: the given item itself, then whether the engine sees it as the
    // named type, read below as the string "true".
    const Items result =
        eval_query_string(default_context(), {object}, "(., . instance of " + type + ")");
    const Item& given = *object;
    const Item& returned = *result.at(0);
    // `typeid` of a reference to a polymorphic object gives its dynamic class, so this compares
    // the concrete C++ classes and not just `Item`.
    EXPECT_EQ(typeid(returned), typeid(given)) << type;
    EXPECT_EQ(returned.string_value(), given.string_value()) << type;
    EXPECT_EQ(result.at(1)->string_value(), "true") << type;
  }
}

TEST(Objects, HostMadeNodesAreWrittenAsWellFormedXml) {
  const ItemPtr made = element(xs_QName("", "a"), {attribute(xs_QName("", "b"), xs_string("\"<"))},
                               {text(xs_string("x")), text(xs_string("<")), comment(xs_int(1)),
                                processing_instruction(xs_string("go"), xs_string("on"))});
  EXPECT_EQ(serialize_to_string({made}), "<a b=\"&quot;&lt;\">x&lt;<!--1--><?go on?></a>\n");

  const Items inside = children(made);
  // Four children went in and three remain, because the adjacent texts "x" and "<" become one text
  // node with the value "x<".
  ASSERT_EQ(inside.size(), 3);
  EXPECT_EQ(string_value(inside[0]), "x<");
  EXPECT_EQ(node_name(inside[0]), nullptr);
  // The two accessors spell this kind differently, one with a space and one with a hyphen, and
  // callers may compare against either.
  EXPECT_EQ(node_kind(inside[2]), "processing instruction");
  EXPECT_EQ(inside[2]->item_kind(), "processing-instruction");
  EXPECT_EQ(node_name(parent(inside[1]))->local_name(), "a");
  EXPECT_EQ(parent(made), nullptr);
  EXPECT_EQ(typed_value(get_attribute(attributes(made).at(0))).at(0)->string_value(), "\"<");
}

TEST(Objects, ANamespaceGivenByTheHostIsDeclared) {
  const scratch_file file("ns.xml", "");
  serialize_to_file(file.name(), {element(xs_QName("urn:host", "a"), {}, {})});
  // Loading yields the document node, so its first child is the element that was written. The name
  // can have its URI here only if the serialiser wrote a declaration for it.
  const auto name = node_name(children(load_document(file.name()).at(0)).at(0));
  EXPECT_EQ(name->uri(), "urn:host");
  EXPECT_EQ(name->local_name(), "a");
}

TEST(Objects, RefuseWhatWouldCorruptMarkupOrNumbers) {
  const ItemPtr empty = xs_string("");
  // Unchecked, "--" or a final "-" would break a comment, and "?>" would end a processing
  // instruction early. A prefix without a URI and a null item are refused too, as is 1 << 30, or
  // 1073741824, though a 32-bit int holds it.
  const std::function<void()> refused[] = {
      [] { element(xs_QName("", "a b"), {}, {}); },
      [] { element(xs_QName("", "a"), {}, {nullptr}); },
      [&] { attribute(xs_QName("", "p:a"), empty); },
      [&] { attribute(xs_QName("", "xmlns"), empty); },
      [&] { attribute(nullptr, empty); },
      [] { comment(xs_string("a--b")); },
      [] { comment(xs_string("a-")); },
      [&] { processing_instruction(xs_string("?"), empty); },
      [] { processing_instruction(xs_string("a"), xs_string("?>")); },
      [] { xs_int(1 << 30); },
      [] { serialize_to_string({nullptr}); },
  };
  for (const auto& attempt : refused) {
    // The pointer difference prints the position of the failing case, counted from 0.
    EXPECT_EQ(error_of(attempt).kind(), ErrorKind::Wrong_Args) << &attempt - refused;
  }
}

TEST(Objects, NarrowingChecksWhatIsHeld) {
  // A `String` wrapped around a boolean atomic value: the C++ class says one thing and the content
  // another. Narrowing must go by the content, so this yields a `Boolean` below and is refused as
  // a string.
  const ItemPtr disguised = std::make_shared<const String>(xs_boolean(true)->getAtomic());
  EXPECT_NE(std::dynamic_pointer_cast<const Boolean>(get_atomicvalue(disguised)), nullptr);
  EXPECT_EQ(get_xs_string(xs_string("a"))->string_value(), "a");

  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { get_xs_string(disguised); }, "Internal_Error: Item not a xs_string\n"},
      {[&] { get_node(disguised); }, "Internal_Error: Not a node"},
      {[&] { get_atomicvalue(text(disguised)); }, "Internal_Error: Not an atomic value"},
      {[&] { get_element(text(disguised)); }, "Internal_Error: Item not an element\n"},
      {[&] { namespace_nodes(disguised); }, "Internal_Error: Not available"},
      {[&] { base_uri(disguised); }, "Internal_Error: base_uri is not available yet"},
      {[] { Document(Items{}); }, "Prototype_Error: Document not implemented\n"},
      {[] { xs_anyURI("a b"); }, "URI_Error: Mal formed URI a b"},
  };
  // The whole text is compared, including the newline that ends some messages and not others.
  for (const auto& [attempt, message] : cases) EXPECT_EQ(error_of(attempt).what(), message);
}

}  // namespace
}  // namespace korvu::api

/*
 * Walks parsed trees step by step and checks the names, attributes and texts each step yields. The
 * caller carries the namespace scopes: entering an element adds its declarations, and
 * leave_element takes them away again.
 */
#include <gtest/gtest.h>

#include "parsing/xml/parse_xml.hpp"
#include "parsing/xml/xml_astutil.hpp"
#include "support/failures.hpp"

namespace korvu {
namespace {

using namespace xml_astutil;

TEST(XmlWalking, AnElementsDeclarationsApplyToItselfAndEndWithIt) {
  const parsed_document document = parseutil::parseXMLString(
      "<p:a p:x='1' xmlns:p='urn:p' xmlns='urn:d' xmlnsy='2' xml:space='preserve'> </p:a>");
  namespace_scopes scopes;
  // The prefix p is used before its declaration in the same tag. Declarations and xml:space are
  // not among the attributes, but xmlnsy is an ordinary one. Stripping is asked for, and preserve
  // turns it off.
  const entered_element entered = step_within_xml_element(scopes, true, document.root());
  EXPECT_EQ(entered.name.string(), "\"urn:p\":a");
  EXPECT_FALSE(entered.strip);
  ASSERT_EQ(entered.attributes.size(), 2);
  EXPECT_EQ(entered.attributes[0].name.string(), "\"urn:p\":x");
  EXPECT_EQ(entered.attributes[1].name.string(), "\"\":xmlnsy");
  EXPECT_EQ(extract_att_from_attlist({{}, "xmlns"}, document.root()), "urn:d");

  const namespace_prefix p("p");
  EXPECT_EQ(scopes.environment_for("p:b").get_ns_of_prefix(p).text, "urn:p");
  EXPECT_EQ(scopes.environment_for("b").get_ns_of_prefix({}).text, "urn:d");
  scopes.leave_element();
  EXPECT_EQ(scopes.environment_for("p:b").find(p), nullptr);
}

TEST(XmlWalking, BlankTextsArePassedOverOnlyWhenStripping) {
  const parsed_document document = parseutil::parseXMLString("<a> <b/> <!---->x<c/> </a>");
  for (const bool strip : {false, true}) {
    std::string seen;
    xml_nodes rest = document.root().children();
    // Each call moves rest past the node it returns. The dropped comment leaves " x" as one text,
    // so its blank survives stripping.
    while (const auto next = get_next_xml_node(strip, rest))
      seen += next->kind() == TextNode ? std::string(step_within_xml_text(*next))
                                       : next->element_name().string();
    EXPECT_EQ(seen, strip ? "b xc" : " b xc ");
  }
  EXPECT_EQ(test::failure_of([&] { step_within_xml_pi(document.root()); }),
            "Internal_Error: Wrong step inside PI in XML AST");
}

}  // namespace
}  // namespace korvu

/*
 * Loads small XML texts by two routes, through a parsed tree and through a stream of events, and
 * compares the printed outline of the resulting nodes. Tests that hold for both routes loop over
 * the two functions, while white space is where the routes are expected to differ. A third route
 * projects the stream onto paths and keeps only what those paths need. The large inputs are there
 * for their running time: work that grows with the square of the depth or width would make them
 * crawl.
 */
#include "datamodel/load.hpp"

#include <gtest/gtest.h>

#include "support/failures.hpp"
#include "support/outline.hpp"

namespace korvu {
namespace {

using test::failure_of;

// The settings are global, so they go back to their defaults after each test, whether it passed or
// failed.
class Loading : public testing::Test {
  void TearDown() override { conf::settings() = {}; }
};

std::string outline_of(const sequence& document) {
  const node root = document.front().get_node();
  // The outline covers all nodes of the tree that owns the first one, so comments and processing
  // instructions beside the root element show up too.
  return test::outline(root.locate().owner.nodes(), [](const tree_entry& entry) {
    const rqname& name = entry.kind == ElementNode ? relem_symbol{entry.name}.name()
                                                   : rattr_symbol{entry.name}.name();
    return name.uri.text.empty() ? name.local : '{' + name.uri.text + '}' + name.local;
  });
}

std::string from_tree(std::string_view text) {
  return outline_of(load::load_xml_document({}, parseutil::parseXMLString(text)));
}

std::string from_events(std::string_view text) {
  event_stream events = sax::open_xml_stream_from_string(text);
  return outline_of(load::load_xml_document_from_sax({}, events));
}

TEST_F(Loading, DeclarationsResolveNamesAndLeaveNoNodes) {
  conf::settings().pi_and_comments_on = true;
  for (const auto load : {from_tree, from_events}) {
    // An inner declaration ends with its element: p means v inside the first p:c and u again in
    // the second. The empty xmlns takes b out of d, and the unprefixed attribute x gets no
    // namespace from the default one.
    EXPECT_EQ(load("<!--c--><o:a x='1' xmlns='d' p:x='2' xmlns:p='u' xmlns:o='outer'><b "
                   "xmlns=''><b>t</b></b><b/>"
                   "<p:c xmlns:p='v' xmlns:o='w'><o:a/></p:c><p:c/><o:a/></o:a><?p x?>"),
              "!c {outer}a(@x=1 @{u}x=2 b(b('t')) {d}b() {v}c({w}a()) {u}c() {outer}a()) ?p x");
  }
}

TEST_F(Loading, OnlyTheTreeLoaderMindsWhiteSpace) {
  const char* document =
      "<a> <b xml:space='preserve'> <c xml:space='default'> </c></b> <!---->z<d></d> </a>";
  const std::string space = "@{" + std::string(namespaces::xml_uri) + "}space=";
  // The space before z survives because the dropped comment joins it to z in one text. Blank text
  // is kept only directly in b, where preserve holds until c sets default again.
  EXPECT_EQ(from_tree(document), "a(b(' ' c()) ' z' d())");
  EXPECT_EQ(from_events(document),
            "a(' ' b(" + space + "preserve ' ' c(" + space + "default ' ')) ' z' d() ' ')");
  conf::settings().xml_whitespace_on = true;
  EXPECT_EQ(from_tree(document), "a(' ' b(' ' c(' ')) ' z' d() ' ')");
}

TEST_F(Loading, NamespaceErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"<a><b xmlns:p='u'/><p:c/></a>", "Parsing_Error: Cannot resolve namespace prefix p"},
      {"<a p:x=''/>", "Parsing_Error: Namespace prefix p in attribute name"},
      {"<a xmlns='no uri'/>", "Parsing_Error: Namespace attribute xmlns does not contain URI"},
      {"<a xmlns:xml='u'/>", "Parsing_Error: Cannot bind built-in prefix xml to URI u"},
      // Only the document binds its prefixes, whatever the query that opens it declares.
      {"<xs:a/>", "Parsing_Error: Cannot resolve namespace prefix xs"},
      {"<a fn:x=''/>", "Parsing_Error: Namespace prefix fn in attribute name"},
  };
  for (const auto load : {from_tree, from_events}) {
    for (const auto& each : cases) EXPECT_EQ(failure_of([&] { load(each.first); }), each.second);
    // Both prefixes stand for the same URI, so p:x and o:x are one attribute given twice.
    EXPECT_NE(failure_of([&] { load("<a xmlns:p='outer' xmlns:o='outer' p:x='' o:x=''/>"); }),
              "no error");
  }
  EXPECT_EQ(failure_of([] { from_tree("<a xml:space='x'/>"); }),
            R"(Mapping_Failure: xml:space attribute must contain eithe "preserve" or "default")");
}

TEST_F(Loading, DepthAndDeclarationsCostLinearTime) {
  constexpr int count = 100'000;
  std::string deep;
  std::string wide = "<a";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string declaration = (" xmlns:p" + n).append("='u").append(n).append("'");
    // Only the outermost element declares p0, so the innermost one has to find it behind 99,999
    // later declarations.
    deep += "<p0:e" + declaration + ">";
    wide.append(declaration).append(" p").append(n).append(":x=''");
  }
  for (int i = 0; i < count; ++i) deep += "</p0:e>";
  for (const auto load : {from_tree, from_events}) {
    // Each level adds "{u0}e(" and one closing parenthesis, 7 characters, hence 700,000 in all.
    EXPECT_EQ(load(deep).size(), count * std::string_view("{u0}e()").size());
    EXPECT_TRUE(load(wide + "/>").ends_with(" @{u99999}x=)"));
  }
}

std::string projected(std::string_view text, std::vector<path_step> steps) {
  // The text is loaded under the URI d, so the steps in the first path are the ones that apply to
  // it.
  const projection_path paths[] = {{"d", std::move(steps)}, {"another", {}, false}};
  event_stream events = sax::open_xml_stream_from_string(text);
  return outline_of(
      load::load_project_xml_document_from_sax(paths, any_uri::process_uri("d"), events));
}

TEST_F(Loading, SkippedContentInternsNoNames) {
  const path_step any_child{axis::child, KindTest{KindTest::node}};
  const path_step child_b{axis::child, NameTest<rqname>{{{}, "b"}}};
  // The first step takes the root and the second takes b. No step reaches into b, so its content
  // is skipped like the first unseen.
  EXPECT_EQ(projected("<a xmlns:o='outer'><unseen/><b><o:unseen unseen=''/></b></a>",
                      {any_child, child_b}),
            "a(b())");
  // The name must stay unique to this test: the lookup is not tied to one document, so another
  // test that interns it in the same process would make these fail.
  EXPECT_FALSE(uelem_symbol::exists({{}, "unseen"}));
  EXPECT_FALSE(uelem_symbol::exists({namespace_prefix("o"), "unseen"}));
  EXPECT_FALSE(uattr_symbol::exists({{}, "unseen"}));
}

TEST_F(Loading, ProjectingADeepDocumentCostsLinearTime) {
  constexpr int depth = 100'000;
  std::string deep;
  for (int i = 0; i < depth; ++i) deep += "<a>";
  for (int i = 0; i < depth; ++i) deep += "</a>";
  const path_step any_a{axis::descendant, NameTest<rqname>{{{}, "a"}}};
  const path_step any_text{axis::descendant, KindTest{KindTest::text}};
  // The long run of nested a elements matches the first two steps over and over but holds no text,
  // so nothing of it is kept.
  EXPECT_EQ(projected("<r><a><a>t</a></a>" + deep + "</r>", {any_a, any_a, any_text}),
            "r(a(a('t')))");
}

}  // namespace
}  // namespace korvu

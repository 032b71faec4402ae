/*
 * Nodes and atomic values are built by constructors or loaded from XML text, written out, and
 * compared with exact strings. The cases go through layout, escaping, refusal of bytes that XML
 * cannot hold, typed values, namespace declarations and the wrapper for results that are not
 * well-formed. Options in conf::settings() choose between these behaviours, so a test sets them
 * before the calls that depend on them. The last tests give both a source and its rewritten form
 * to xmllint and compare the two answers, which checks the output with a parser other than the one
 * that loaded it.
 */
#include "datamodel/serialization.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "datamodel/deletion.hpp"
#include "datamodel/load.hpp"
#include "datamodel/node_values.hpp"
#include "foundations/names/prefix_table.hpp"
#include "support/failures.hpp"
#include "support/nodes.hpp"

namespace korvu::test {
namespace {

using namespace datamodel;
using serialization = with_nodes;

// Only the first default namespace of a run is written without a prefix, whichever test is first.
const bool default_is_taken =
    (namespaces::add_uri_prefix(namespace_uri("urn:default"), DefaultElementPrefix), true);

// Parses the text anew on each call, so nothing found while writing an earlier tree can affect the
// result. It writes the named element and not its document, hence no XML declaration, and the
// element itself has to declare what it had in scope.
std::string rewritten(std::string_view xml, const std::string& name) {
  return written(find(load_text(xml), name));
}

// The sixty characters of words make a too long for one line, so its children go on lines of their
// own, two spaces in. The element b still fits its line and is not broken up.
TEST_F(serialization, indents_an_element_that_does_not_fit_its_line) {
  conf::settings().xquery_whitespace_on = false;
  const std::string words = repeated("word ", 12);
  EXPECT_EQ(written(load_text("<a><b c='d'>x</b><e f='g' h='i'/>" + words + "<j/></a>")),
            "<?xml version=\"1.0\"?>\n<a>\n  <b c=\"d\">x</b>\n  <e f=\"g\" h=\"i\"/>\n  " + words +
                "\n  <j/>\n</a>");
  // In this layout top-level items are joined by a comma and a space. An empty text leaves a child
  // in the element, which is why it is written with two tags and not as an empty-element tag.
  EXPECT_EQ(
      written({number(1), attribute("n", text("v")), element("a", text("")), nsNode("p", {})}),
      R"(1, <_ n="v">, <a></a>, <nsnode/>)");
}

TEST_F(serialization, separates_only_adjacent_values_in_the_compact_layout) {
  // A space goes between 1 and 2, which would otherwise read as 12. Between 3 and the text node
  // there is none, since a node ends the run of atomic values.
  EXPECT_EQ(written({number(1), number(2), element("a"), number(3), textNode("t")}), "1 2<a/>3t");
}

TEST_F(serialization, escapes_what_would_be_markup_and_keeps_references) {
  // Pairs of stored text and expected output. An ampersand stays when it starts a predefined
  // entity or a reference to a character that XML allows: &#38; is kept, while &#0; becomes
  // &amp;#0;. A greater-than sign is escaped just after two closing brackets, where the three
  // together may not stand in text.
  const std::pair<const char*, const char*> texts[] = {
      {"a longer text with <tags>", "a longer text with &lt;tags>"},
      {"R&D & &amp; &#38; &#x26; &name; &#; &#0; &",
       "R&amp;D &amp; &amp; &#38; &#x26; &amp;name; "
       "&amp;#; &amp;#0; &amp;"},
      // No declaration comes with the output, so only the predefined entities may stay.
      {"AT&T; R&D; &lt;&gt;&amp;&quot;&apos;&ltx;",
       "AT&amp;T; R&amp;D; &lt;&gt;&amp;&quot;&apos;&amp;ltx;"},
      {"]>]]]>\"'", "]>]]]&gt;\"'"},
  };
  for (const auto& [stored, escaped] : texts) {
    EXPECT_EQ(written(textNode(stored)), escaped);
    // As an atomic value at the top level the same string is no markup, so it comes out unescaped.
    EXPECT_EQ(written(text(stored)), stored);
  }
  // Attribute values need their quotes escaped, but the end mark of a CDATA section may stand in
  // them as it is.
  EXPECT_EQ(written(element("a", attribute("x", text("say \"<&\" &lt; ]]>")))),
            R"(<a x="say &quot;&lt;&amp;&quot; &lt; ]]>"/>)");
  // The brackets end one text node and the sign starts the next. The output would still join them,
  // so the check must reach across nodes.
  EXPECT_EQ(written({textNode("]]"), textNode(">")}), "]]&gt;");

  conf::settings().xquery_whitespace_on = false;
  const node parted = find(load_text("<a>]]<b/>></a>"), "a");
  // Deleting b leaves two text nodes side by side in a, which brings up the same case inside an
  // element.
  delete_node_with_children(item(find(parted, "b")));
  EXPECT_EQ(written(parted), "<a>]]&gt;</a>");
  // Here the layout puts a comma between the two nodes, so nothing needs escaping.
  EXPECT_EQ(written({textNode("]]"), textNode(">")}), "]], >");
}

TEST_F(serialization, writes_white_space_that_a_reader_would_change_as_references) {
  // A parser turns a literal tab or line break in an attribute value into a space, and in text
  // turns a carriage return with its line feed into a line feed alone. So the attribute needs
  // references for all three characters, the text just for the carriage return.
  EXPECT_EQ(written(element("a", {attribute("x", text("1\t2\n3\r\n4 5")), text("6\t7\n8\r\n9")})),
            "<a x=\"1&#9;2&#10;3&#13;&#10;4 5\">6\t7\n8&#13;\n9</a>");
  EXPECT_EQ(written(textNode("\r")), "&#13;");
}

TEST_F(serialization, refuses_bytes_that_are_no_xml_characters_before_writing_anything) {
  // Each bad text comes with the part of the message that quotes it up to the faulty byte.
  // Positions count bytes from one: twenty two-byte characters and then a bad byte give byte 41,
  // of which the message shows the last sixteen good bytes after an ellipsis.
  const std::pair<std::string, std::string> unwritable[] = {
      {std::string("a\0b", 3), R"("a\x00", whose byte 2)"},
      {"x\ty\x01", R"("x\x09y\x01", whose byte 4)"},
      {"caf\xC3", R"("caf\xC3", whose byte 4)"},
      {"\xED\xA0\x80", R"("\xED", whose byte 1)"},
      {"\xEF\xBF\xBE", R"("\xEF", whose byte 1)"},
      {repeated("\xC3\xA9", 20) + "\x80",
       "\"..." + repeated("\xC3\xA9", 8) + R"(\x80", whose byte 41)"},
  };
  const std::string long_text = repeated("word ", 4000);
  for (const auto& [bad, described] : unwritable) {
    const std::string expected =
        "Datamodel: Cannot write as XML the text " + described + " starts no XML character";
    // The faulty part comes after more than a formatter holds back.
    const node before = element("a", textNode(long_text));
    // The same bytes are tried as an atomic value, text node, attribute, element content, comment
    // and processing instruction, mostly behind 20,000 bytes of sound text.
    const sequence places[] = {
        text(bad),
        {item(before), item(textNode(bad))},
        {item(before), item(attribute("x", text(bad)))},
        item(element("a", {textNode(long_text), textNode(bad)})),
        item(element("a", {textNode(long_text), element("b", text(bad))})),
        item(element("a", {textNode(long_text), commentNode(bad)})),
        item(element("a", {textNode(long_text), piNode("p", bad)})),
    };
    for (const sequence& value : places) {
      formatter out(std::make_shared<output_channel>());
      EXPECT_EQ(failure_of([&] { fserialize_result(out, value); }), expected);
      // Without the flush, text still held in the formatter would not reach the channel, and the
      // check for empty output would prove nothing.
      out.flush();
      EXPECT_EQ(out.channel().take_text(), "");
    }
  }
}

TEST_F(serialization, writes_a_typed_value_where_there_is_no_text) {
  const node empty = element("n");
  const std::vector values{number(1).get_atomic(), text("<").get_atomic()};
  // The element has no children, so the typed value is the one source of content: its items are
  // joined by a space and escaped like text.
  change_typed_value(empty, values);
  EXPECT_EQ(written(empty), "<n>1 &lt;</n>");

  conf::settings().xsitype_serialization_on = true;
  EXPECT_EQ(written(empty), "<n>1 &lt;</n>");
  // An element constructed from an int gets xsi:type, along with declarations for the two prefixes
  // that the attribute uses.
  EXPECT_EQ(written(element("n", number(5))),
            "<n xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema-datatypes\" xsi:type=\"xsd:int\">5</n>");
}

// The same tree is written from several starting elements. Its inner g undoes the default
// namespace with an empty xmlns, which must be kept wherever urn:default is in scope around it.
TEST_F(serialization, declares_the_namespaces_that_each_result_uses) {
  const std::string xml =
      "<r xmlns:p='urn:p' xmlns:q='urn:q' xmlns:u='urn:unused'><a><p:b xml:lang='en'/><c q:x=''/>"
      "</a><d xmlns='urn:default'><p:e><f/><g xmlns=''/></p:e></d></r>";
  // An element also declares again what was in scope for it in its document.
  EXPECT_EQ(rewritten(xml, "a"),
            "<a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"\nxmlns:u=\"urn:unused\">"
            R"(<p:b xml:lang="en"/><c q:x=""/></a>)");
  EXPECT_EQ(rewritten(xml, "d"),
            "<d xmlns=\"urn:default\" xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"\nxmlns:u=\"urn:unused\">"
            R"(<p:e><f/><g xmlns=""/></p:e></d>)");
  EXPECT_EQ(
      rewritten(xml, "e"),
      "<p:e xmlns=\"urn:default\" xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"\nxmlns:u=\"urn:unused\">"
      R"(<f/><g xmlns=""/></p:e>)");
  // What one element of a tree finds in scope, the next finds again, above it or below it.
  const node shared = load_text(xml);
  // The expected text comes from a fresh parse, while the actual one comes from a tree that
  // earlier rounds have already written from.
  for (const char* name : {"g", "a", "e", "d", "f", "b"})
    EXPECT_EQ(written(find(shared, name)), rewritten(xml, name)) << name;

  // An attribute in the namespace that is written as the default one takes a prefix that is bound
  // to it in its source, or else one that nothing in scope uses. A loaded element needs no
  // declaration that its source did not make.
  EXPECT_EQ(rewritten("<a xmlns:d='urn:default' xmlns:ns1='urn:ns1' d:x='' ns1:x=''/>", "a"),
            R"(<a xmlns:d="urn:default" xmlns:ns1="urn:ns1" d:x="" ns1:x=""/>)");
  EXPECT_EQ(rewritten("<a xmlns:ns1='urn:ns1' ns1:x=''><b xmlns:d='urn:default' d:x=''/></a>", "a"),
            R"(<a xmlns:ns1="urn:ns1" ns1:x=""><b xmlns:d="urn:default" d:x=""/></a>)");

  const node lone = find(load_text("<a xmlns:lone='urn:lone' xmlns:d='urn:default' lone:x='1' "
                                   "d:y='2' z='3'/>"),
                         "a");
  // Attributes written alone have no element to declare their prefixes, so each brings its own
  // declaration. A name without a prefix puts an attribute in no namespace, so y cannot use the
  // default one and gets ns1; z needs none.
  EXPECT_EQ(
      written(step(lone, axis::attribute)),
      R"(<_ xmlns:lone="urn:lone" lone:x="1"><_ xmlns:ns1="urn:default" ns1:y="2"><_ z="3">)");
}

// The prefix kp occurs just in an attribute value and in text, where the writer cannot tell a name
// from plain words. Its declaration must therefore survive, both for a parsed tree and for one
// loaded from events.
TEST_F(serialization, keeps_the_declarations_that_content_may_need) {
  const std::string xml =
      "<a xmlns:kp='urn:kp' xmlns='urn:default' t='kp:t'>kp:v<kq:b xmlns:kq='urn:kq'>t</kq:b></a>";
  event_stream events = sax::open_xml_stream_from_string(xml);
  const node streamed = load::load_xml_document_from_sax(any_uri(), events).single().get_node();
  const std::string whole = R"(<?xml version="1.0"?>)"
                            "\n<a xmlns=\"urn:default\" xmlns:kp=\"urn:kp\"\nt=\"kp:t\">kp:v"
                            "<kq:b xmlns:kq=\"urn:kq\">t</kq:b></a>";
  EXPECT_EQ(written(load_text(xml)), whole);
  EXPECT_EQ(written(streamed), whole);
  const std::string part =
      R"(<kq:b xmlns="urn:default" xmlns:kq="urn:kq" xmlns:kp="urn:kp">t</kq:b>)";
  EXPECT_EQ(rewritten(xml, "b"), part);
  // Inside a new parent the prefix of b is declared on w, while the declarations that w itself has
  // no use for stay on b.
  EXPECT_EQ(written(element("w", find(streamed, "b"))),
            R"(<w xmlns:kq="urn:kq"><kq:b xmlns="urn:default" xmlns:kp="urn:kp">t</kq:b></w>)");
}

TEST_F(serialization, lists_the_output_prefixes_that_are_not_built_in) {
  // Loaded for its effect on the prefix table alone; the node is dropped.
  load_text("<listed:a xmlns:listed='urn:listed'/>");
  const std::string table =
      bprintf([](formatter& out) { out.print("@[%a@]@.", with(fserialize_nstable)); });
  const auto lists = [&](const char* part) { return table.find(part) != std::string::npos; };
  EXPECT_TRUE(lists(R"( xmlns="urn:default")")) << table;
  EXPECT_TRUE(lists(R"( xmlns:listed="urn:listed")")) << table;
  EXPECT_FALSE(lists("xmlns:xml") || lists("xmlns:xs=") || lists("*")) << table;
}

TEST_F(serialization, wraps_all_but_one_element_or_document_when_asked_to) {
  conf::settings().serialize_wf_on = true;
  const std::string start = R"(<xq:result xmlns:xq="http://www.w3.org/2002/08/xquery")";
  EXPECT_EQ(written(sequence()), start + "/>");
  EXPECT_EQ(written(element("a")), "<a/>");
  // Only a document with one element, and no text beside it, is well-formed.
  const auto document = [](const sequence& children) { return docNode(any_uri(), children); };
  EXPECT_EQ(written(document({element("a"), textNode(" "), commentNode("c")})),
            "<?xml version=\"1.0\"?>\n<a/> <!--c-->");
  EXPECT_EQ(written(document({element("a"), element("b")})), start + "><a/><b/></xq:result>");
  EXPECT_EQ(written(document({textNode("t"), element("a")})), start + ">t<a/></xq:result>");
  EXPECT_EQ(written(document({commentNode("c")})), start + "><!--c--></xq:result>");
  EXPECT_EQ(written(load_text("<a/>")), "<?xml version=\"1.0\"?>\n<a/>");
  // A leading attribute goes on the start tag of the wrapper, and the document gives its element
  // without an XML declaration.
  EXPECT_EQ(written({attribute("a", number(1)), number(2), text("<"), load_text("<e/>")}),
            start + "\na=\"1\">2 &lt;<e/></xq:result>");
  // Once a value is written the start tag is closed, so a later attribute has no place to go.
  EXPECT_EQ(failure_of([] {
              written({number(1), attribute("a", {})});
            }),
            "Type_Error: Attributes must precede atomic values in element content.");
  EXPECT_EQ(serialize_value("v: ", number(1)), "v: 1\n");
  EXPECT_EQ(serialize_in_result("r: ", item(element("a"))), "r: <a/>\n\n");
}

// What xmllint prints for the document, its complaints included.
std::string xmllint(const std::string& options, const std::string& xml) {
  // The process id keeps test runs side by side from overwriting each other's file.
  const std::string file = testing::TempDir() + "round_trip_" + std::to_string(getpid());
  std::ofstream(file) << xml;
  // Joining the error stream to the output makes a warning count as a difference between the two
  // texts compared.
  std::FILE* const pipe = popen(("xmllint " + options + " '" + file + "' 2>&1").c_str(), "r");
  std::string printed;
  // The pipe is read to its end before it is closed, or xmllint could be stopped while still
  // printing and report failure.
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) printed += static_cast<char>(c);
  EXPECT_EQ(pclose(pipe), 0) << printed;
  std::remove(file.c_str());
  return printed;
}

TEST_F(serialization, keeps_the_content_of_a_document_for_another_parser) {
  // The canonical form keeps white space in content, so blanks dropped between loading and writing
  // would show up as a difference.
  conf::settings().xml_whitespace_on = true;
  const std::string sources[] = {
      "<?xml version='1.0' encoding='UTF-8'?>\n<!-- head --><?style href='a.css'?>\n"
      "<feed xmlns='urn:default' xmlns:m='urn:m' xml:lang='fr'>\n"
      "  <m:title m:kind='say \"x\" &amp; &#x3C;'>Caf\xc3\xa9 &#233;&lt;&quot;</m:title>\n"
      "  <code>a<![CDATA[ if (a < b && c[d[0]]]]><![CDATA[> 1) &amp; </x>]]>&gt;</code>\n"
      "  <plain xmlns=''> <m:empty/> <!-- a < b --> </plain>\n</feed>\n",
      "<?xml version='1.0' encoding='ISO-8859-1'?>\n"
      "<r\xe9sum\xe9 \xe0='\xfc'>\xa9 d\xe9j\xe0<![CDATA[\xe7<]]></r\xe9sum\xe9>",
  };
  for (const std::string& source : sources) {
    // Canonical form evens out quotes, CDATA sections, encodings and unused declarations. What
    // still differs is content.
    EXPECT_EQ(xmllint("--exc-c14n", written(load_text(source))), xmllint("--exc-c14n", source));
  }
}

TEST_F(serialization, keeps_expanded_names_where_it_has_to_change_prefixes) {
  const std::string source =
      "<k:a xmlns:k='urn:one' xmlns:d='urn:default' d:x=''><k:b xmlns:k='urn:two' k:y=''/>"
      "<c xmlns='urn:three'><d:e z=''/><f xmlns=''/></c></k:a>";
  std::string names = "--xpath 'concat(\"\"";
  // The source has five elements and three attributes, eight names in all. No element has more
  // than one attribute, so the position of each name is fixed in document order.
  for (int position = 1; position <= 8; ++position) {
    const std::string nth = "((//*|//@*)[" + std::to_string(position) + "])";
    // Asks for the namespace and local name but not the prefix, which the writer is free to
    // change.
    names.append(", namespace-uri").append(nth).append(", \" \", local-name").append(nth);
  }
  names += ")'";
  EXPECT_EQ(xmllint(names, written(load_text(source))), xmllint(names, source));
}

}  // namespace
}  // namespace korvu::test

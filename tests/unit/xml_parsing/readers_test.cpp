/*
 * Holds the two ways of reading XML, into a whole tree and as a stream of events, to the same
 * results. Both are rendered into one outline notation, by tree_of and events_of, so that a single
 * expected string can serve for the two. The tables of documents are run through both, the stream
 * often with a tiny window so that tokens are cut at its edge. Failures are compared by their text
 * and, for the tree, by the range of bytes they point to. Some tests change the global settings,
 * which the fixture resets after each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "parsing/xml/parse_xml.hpp"
#include "parsing/xml/sax.hpp"
#include "parsing/xml/xml_reader.hpp"
#include "support/failures.hpp"
#include "support/outline.hpp"

namespace korvu {
namespace {

using test::failure_of;
using testing::StartsWith;

class XmlReaders : public testing::Test {
  // The settings outlive a test, so one that turns on comments or white space would otherwise
  // change the results of those that run after it.
  void TearDown() override { conf::settings() = {}; }
};

// Element and attribute names are interned as different symbol types, so the kind of an entry
// decides which one turns its name back into text.
std::string tree_of(std::string_view document, blank_texts blanks = blank_texts::keep) {
  return test::outline(parseutil::parseXMLString(document, blanks).tree, [](const tree_entry& e) {
    return e.kind == ElementNode ? uelem_symbol{e.name}.string() : uattr_symbol{e.name}.string();
  });
}

// As tree_of, but with one text for each event, and through a window of the given size.
std::string events_of(std::string_view document, std::size_t chunk_size = 1000) {
  event_stream events(std::make_unique<xml_reader>(input_window::of_text(document, chunk_size),
                                                   error_dialect::stream));
  events.get_start_document();
  std::string out;
  while (const sax_event* event = events.next_event()) {
    const std::string name(event->name);
    const std::string text(event->text);
    // An end tag only closes the parenthesis. The space is written before the next sibling
    // instead, and not after an opening parenthesis: <a><b/>s</a> gives a(b() 's').
    if (event->kind == SaxEndElement) out += ')';
    if (event->kind == SaxEndElement || event->kind == SaxEndDocument) continue;
    if (!out.empty() && out.back() != '(') out += ' ';
    // The text of a processing instruction follows its name with nothing between them, because it
    // brings its own leading white space.
    out += event->kind == SaxStartElement ? name + '('
           : event->kind == SaxCharacters ? '\'' + text + '\''
           : event->kind == SaxComment    ? '!' + text
                                          : ('?' + name).append(text);
    for (const xml_attribute& attribute : event->attributes)
      out.append(out.back() == '(' ? "@" : " @")
          .append(attribute.name)
          .append("=")
          .append(attribute.value);
  }
  return out;
}

// The stream may report empty texts where the tree has no node. One neighbouring space goes with
// each, so that a single separator remains: "a(@x=1 '' b())" becomes "a(@x=1 b())". The bare form
// comes last, for an empty text that is the only content.
std::string without_empty_texts(std::string outline) {
  for (const std::string_view empty : {" ''", "'' ", "''"})
    for (std::size_t at = 0; (at = outline.find(empty)) != std::string::npos;)
      outline.erase(at, empty.size());
  return outline;
}

// Gives (0, 0) when the document parses, which matches none of the ranges expected below. Errors
// of other types than error::query pass through.
std::pair<std::int64_t, std::int64_t> location_of_failure(std::string_view document) {
  try {
    parseutil::parseXMLString(document);
  } catch (const error::query& failure) {
    return {failure.location().start, failure.location().end};
  }
  return {};
}

const std::string latin1 = "<?xml version='1.0' encoding='iso-8859-1'?>";

// Each document stands beside its outline. Character references are kept but written in decimal,
// so &#x41; becomes &#65;. In a CDATA section an ampersand is escaped only where it would read as
// a reference: &lt; becomes &amp;lt;, while R&D and &#0; stay as they are. What follows the
// section counts too, so a section that ends in & before a plain lt; still needs the escape.
const std::pair<std::string, std::string> well_formed[] = {
    {" <p:a x = '1\"' y=\"{\t\r\n\" xmlns:p='u'><b/>t]]{{<c ></c\n></p:a> ",
     "p:a(@x=1\" @y={\t\r\n @xmlns:p=u b() 't]]{{' c())"},
    {"<!DOCTYPE a [<!ENTITY :e.1 'e'>]><a x='&amp;&#x41;' y='&#xFFFFF;'>1 &lt; &#065;&:e.1;"
     "&#x10FFFF;</a>",
     "a(@x=&amp;&#65; @y=&#1048575; '1 &lt; &#65;&:e.1;&#1114111;')"},
    // A parameter entity may declare any other.
    {"<!DOCTYPE a [<!ENTITY % p 'e'>%p;]><a x='&e;'>&e;</a>", "a(@x=&e; '&e;')"},
    {"<é·1 ü='€'>𝄞</é·1>", "é·1(@ü=€ '𝄞')"},
    {"\xEF\xBB\xBF<?xml version = \"1.0\" encoding='UTF-8' standalone='no' ?><a/>", "a()"},
    {latin1 + "<\xE9 \xFC='\xFF'>\x80\xC3\xA9<![CDATA[<\xE9]]></\xE9>", "é(@ü=ÿ '\u0080Ã©<é')"},
    {"<!--<a>--><?xml-style <x?><a>s<!--->-->t<?p?></a><!--z-->",
     "!<a> ?xml-style <x a('s' !-> 't' ?p) !z"},
    {"<!DOCTYPE a><a/>", "a()"},
    {"<!DOCTYPE a PUBLIC 'p' \"<s\"\"\"[]><a/>", "a()"},
    {"<!DOCTYPE a SYSTEM 's' [<!ENTITY e \"]>\"><!-- ]' --><?p ]\"?><!ENTITY f ']'>] ><a>&e;</a>",
     "a('&e;')"},
    {"<a>x<![CDATA[<y>]]]>z<![CDATA[]]></a>", "a('x<y>]z')"},
    {"<a><![CDATA[&lt; &#x41; R&D & &#0; &#; &]]></a>",
     "a('&amp;lt; &amp;#x41; R&D & &#0; &#; &')"},
    {"<a><![CDATA[&]]>lt;<![CDATA[&#6]]><![CDATA[5;&]]>&lt;</a>", "a('&amp;lt;&amp;#65;&&lt;')"},
};

TEST_F(XmlReaders, BothReadWellFormedDocumentsAlikeWhereverTheWindowEnds) {
  conf::settings().pi_and_comments_on = true;
  for (const auto& [document, expected] : well_formed) {
    EXPECT_EQ(tree_of(document), expected);
    // Sizes run from one byte to the whole document, so the window's edge falls inside names,
    // references and multibyte characters. A text must still arrive in one piece.
    for (std::size_t chunk_size = 1; chunk_size <= document.size(); ++chunk_size)
      ASSERT_EQ(without_empty_texts(events_of(document, chunk_size)), expected) << chunk_size;
  }
}

TEST_F(XmlReaders, BothRefuseADocumentThatIsCutShort) {
  for (const auto& [document, expected] : well_formed) {
    // Finds the last byte of the root element, which ends in a closing tag or is <a/>. A search
    // that finds nothing yields npos, the largest value, so min picks the other. Longer cuts are
    // not tried, because a document may end right after its root.
    const std::size_t root_end =
        document.find('>', std::min(document.rfind("</"), document.rfind("<a/>")));
    for (std::size_t size = 0; size <= root_end; ++size) {
      const std::string cut = document.substr(0, size);
      ASSERT_NE(failure_of([&] { tree_of(cut); }), "no error") << cut;
      ASSERT_NE(failure_of([&] { events_of(cut, 3); }), "no error") << cut;
    }
  }
}

TEST_F(XmlReaders, DroppedMarkupSplitsEventsButNotTextNodes) {
  // With default settings the comments and the instruction are dropped, yet each ends a text
  // event, even an empty one. The tree joins the pieces into one node. There l and t; meet, so the
  // ampersand from the CDATA section must be escaped or the text would read as &lt;.
  const char* document = "<!--c--><a x='1'><b/>s<!--c--><?p?><![CDATA[&l]]><!---->t;</a>";
  EXPECT_EQ(events_of(document), "a(@x=1 '' b() 's' '' '&amp;l' 't;')");
  EXPECT_EQ(tree_of(document), "a(@x=1 b() 's&amp;lt;')");
}

TEST_F(XmlReaders, BlankTextsCanBeLeftOutWhereLoadingWouldDropThem) {
  // The blank directly inside b is kept by preserve, and default in c turns stripping on again
  // until c ends. The blank before x survives because the dropped comment does not split the text
  // node, which is therefore not blank.
  const char* document =
      "<a> <b xml:space='preserve'> <c xml:space='default'> </c> </b> <!---->x<d/> </a>";
  EXPECT_EQ(tree_of(document, blank_texts::strip),
            "a(b(@xml:space=preserve ' ' c(@xml:space=default) ' ') ' x' d())");
  conf::settings().xml_whitespace_on = true;
  EXPECT_EQ(tree_of(document, blank_texts::strip), tree_of(document));
}

TEST_F(XmlReaders, LexicalErrorsAreTheSameInBoth) {
  const std::string stand_alone = "The use of '&' is not allowed as stand-alone character";
  const std::string bad_reference = "Character reference to an illegal XML character";
  // The byte sequences are malformed UTF-8: C0 BC is an overlong form of '<', E0 9F BF an overlong
  // U+07FF, ED A0 80 a surrogate and F4 90 80 80 lies beyond U+10FFFF. The reference 4294967361 is
  // 2^32 + 65 and would pass for 'A' if it wrapped in 32 bits. An entity declared with % is a
  // parameter entity, so &e; stays undeclared while &f; is accepted.
  const std::pair<std::string, std::string> cases[] = {
      {"<a/>x", "Illegal character 'x' in XML root"},
      {"<![CDATA[]]><a/>", "CDATA section not allowed outside of XML root element"},
      {"<?xml version='1.0' x?>", "Illegal character ' ' in XML declaration"},
      {"<!DOCTYPE a", "XML DOCTYPE not terminated"},
      {"<!DOCTYPE a SYSTEM 'x", "String not terminated"},
      {"<!DOCTYPE a [ '] >", "XML DOCTYPE Declarations not terminated"},
      {"<a:b:c/>", "Illegal character ':' in opening tag"},
      {"<a><!x></a>", "Illegal character '!' in opening tag"},
      {"<a></ a>", "Illegal character ' ' in closing tag"},
      {"<a x='<'/>", "Use of the '<' character not allowed in attribute content"},
      {"<a x='1", "Attribute content not terminated"},
      {"<a x='\xE9'/>", "Illegal character '\xE9' in attribute content"},
      {"<a>]]></a>", "Use of the ']]>' sequence of characters is not allowed in element content"},
      {"<a>\x01</a>", "Illegal character '\x01' in XML content"},
      {"<a>\xC0\xBC</a>", "Illegal character '\xC0' in XML content"},
      {"<a>\xE0\x9F\xBF</a>", "Illegal character '\xE0' in XML content"},
      {"<a>\xED\xA0\x80</a>", "Illegal character '\xED' in XML content"},
      {"<a>\xF4\x90\x80\x80</a>", "Illegal character '\xF4' in XML content"},
      {latin1 + "<a\xD7/>", "Illegal character '\xD7' in opening tag"},
      {"<a>&#xG;</a>", stand_alone},
      {"<a>&#-1;</a>", stand_alone},
      {"<a x='& '/>", stand_alone},
      {"<a>&#0;</a>", bad_reference},
      {"<a x='&#xFFFE;'/>", bad_reference},
      {"<a>&#4294967361;</a>", bad_reference},
      {"<a>&foo;</a>", "Reference to the undeclared entity foo"},
      {"<a xmlns='&x;'/>", "Reference to the undeclared entity x"},
      {"<!DOCTYPE a [<!ENTITY % e 'x'><!ENTITY f 'y'>]><a>&f;&e;</a>",
       "Reference to the undeclared entity e"},
      {"<a><![CDATA[]]", "CDATA section not terminated"},
      {"<a><![CDATA[\x02]]></a>", "Illegal character '\x02' in CDATA section"},
      {"<?p ?", "Processing instruction not terminated"},
      // A target ends at white space or at the end of the instruction.
      {"<?p+++?><a/>", "Illegal character '+' in PI"},
      {"<a><?t#ail x?></a>", "Illegal character '#' in PI"},
      {"<!-- a ---><a/>", "'--' not allowed in comments"},
      {"<!-- a -", "XML comment not terminated"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(failure_of([&] { tree_of(each.first); }), "Lexing_Error: " + each.second);
    // A window of two bytes splits nearly every token, and the message must not change for it.
    EXPECT_EQ(failure_of([&] { events_of(each.first, 2); }), "Lexing_Error: " + each.second);
  }
}

TEST_F(XmlReaders, BothRefuseWhatBreaksTheRulesOfNamespaces) {
  const std::string reserved = "The namespace of declarations cannot be declared";
  // Declarations hold for the whole tag, even for names written before them, and end with their
  // element. Attributes are compared by namespace and local name: p:x and q:x clash when both
  // prefixes mean u, while a plain x has no namespace and clashes with neither.
  const std::pair<std::string, std::string> cases[] = {
      {"<a xmlns:p=''/>", "The prefix p cannot be bound to the empty namespace"},
      {"<a><xmlns:r/></a>", "The name \"xmlns:r\" is reserved for namespace declarations"},
      {"<a xmlns='http://www.w3.org/2000/xmlns/'/>", reserved},
      {"<a x='1' xmlns:p='http://www.w3.org/2000/xmlns/'/>", reserved},
      {"<a xmlns:xmlns='urn:x'/>", reserved},
      {"<a xmlns='http://www.w3.org/XML/1998/namespace'/>",
       "The XML namespace cannot be the default namespace"},
      {"<a xmlns:xml='u'/>", "Cannot bind built-in prefix xml to URI u"},
      {"<a xmlns:p='http://www.w3.org/XML/1998/namespace'/>",
       "Cannot bind built-in prefix p to URI http://www.w3.org/XML/1998/namespace"},
      {"<a xmlns:p='no uri'/>", "Namespace attribute xmlns:p does not contain URI"},
      {"<a><b xmlns:p='u'/><p:c/></a>", "Cannot resolve namespace prefix p"},
      {"<a p:x='' xmlns:p='u'><b p:x='' q:x=''/></a>", "Namespace prefix q in attribute name"},
      {"<a xmlns:p='u'><b p:x='' xmlns:q='u' x='' q:x=''/></a>", "Duplicate attribute: q:x"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(failure_of([&] { tree_of(each.first); }), "Parsing_Error: " + each.second);
    EXPECT_EQ(failure_of([&] { events_of(each.first, 2); }), "Parsing_Error: " + each.second);
  }
  // The permitted neighbours of the cases above: an empty default namespace, xml bound to its own
  // namespace, and an element that is merely called xmlns.
  EXPECT_EQ(tree_of("<a xmlns='' xmlns:xml='http://www.w3.org/XML/1998/namespace'><xmlns/></a>"),
            "a(@xmlns= @xmlns:xml=http://www.w3.org/XML/1998/namespace xmlns())");
}

TEST_F(XmlReaders, EachHasItsOwnWordsForSyntaxErrors) {
  const std::string syntax = "Parsing_Error: Parse error in XML string";
  const std::string numbered = "Prototype_Error: Parse error detected in SAX API ";
  const std::string wrong_encoding = "Parsing_Error: Wrong encoding declaration";
  const std::string wrong_prolog = "Parsing_Error: SAX: Wrong XML prolog";
  const std::string mismatch = "Parsing_Error: Opening tag: a and closing tag: ab mismatched";
  // A row with two strings expects the same error from both readers, since stream defaults to
  // tree.
  const struct {
    std::string document, tree, stream = tree;
  } cases[] = {
      {"", syntax},
      {"<a><b/>", syntax},
      {"<a x/>", syntax, numbered + "1"},
      {"<a x='1'y='2'/>", syntax, numbered + "2"},
      {"<a x", "Lexing_Error: Opening tag not terminated", numbered + "3"},
      {"< a/>", syntax, numbered + "4"},
      {"<", "Lexing_Error: Opening tag not terminated", numbered + "5"},
      {"<a></>", syntax, numbered + "6"},
      {"<a></a", "Lexing_Error: Closing tag not terminated", numbered + "7"},
      {"<a/><a/>", syntax, numbered + "12"},
      {" <?xml version='1.0'?><a/>", syntax, numbered + "12"},
      {"<a/><!DOCTYPE a>", syntax, numbered + "12"},
      {"<?xml version='1.0'", "Lexing_Error: XML declaration not terminated", numbered + "14"},
      {"<?xml version='1.0\"?><a/>", syntax, numbered + "15"},
      {"<?xml?><a/>", syntax, numbered + "17"},
      {"<?xml version=':1.0'?><a/>", syntax, numbered + "15"},
      {"<?xml version='1.'?><a/>", syntax, numbered + "15"},
      {"<?XML version='1.0'?><a/>",
       "Parsing_Error: Process instruction target cannot match ['X' 'x']['M' 'm']['L' 'l']"},
      {"<?xml version='1.0' standalone='no' encoding='utf-8'?><a/>", syntax, wrong_prolog},
      {"<?xml version='1.0' standalone=\"x\"?><a/>", wrong_encoding, wrong_prolog},
      {"<?xml version='1.0' standalone='x'?><a/>", wrong_encoding,
       "Parsing_Error: SAX: Wrong encoding declaration"},
      {"<?xml version='1.0' encoding='8bit'?><a/>", wrong_encoding},
      {"\xEF\xBB\xBF" + latin1 + "<a/>", wrong_encoding},
      {"<?xml version='1.0' encoding='UTF-16'?><a/>",
       "Parsing_Error: Character Encoding UTF-16 is not supported"},
      {"<!DOCTYPE a SYSTEM><a/>", syntax,
       "Prototype_Error: Wrong token in document type [SAX API]"},
      {"<a></ab>", mismatch, mismatch + " during SAX parsing"},
      {"<a x='' y='' x='' y=''/>", "Parsing_Error: Opening tag contains duplicate attribute y"},
      {"<a><?XmL?></a>",
       "Parsing_Error: Process instruction target cannot match ['X' 'x']['M' 'm']['L' 'l']"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(failure_of([&] { tree_of(each.document); }), each.tree) << each.document;
    EXPECT_EQ(failure_of([&] { events_of(each.document); }), each.stream) << each.document;
  }
}

TEST_F(XmlReaders, ErrorsAreLocatedInTheBytesAsWritten) {
  using range = std::pair<std::int64_t, std::int64_t>;
  // Ranges are byte offsets with the end excluded. A mismatch runs from the opening tag at 3 to
  // the end of </b> at 10, duplicates cover the whole attribute list with its leading blank, and a
  // missing '=' points at the y found in its place.
  EXPECT_EQ(location_of_failure("<r><a></b></r>"), range(3, 10));
  EXPECT_EQ(location_of_failure("<a x='' x=''/>"), range(2, 12));
  EXPECT_EQ(location_of_failure("<a x y=''/>"), range(5, 6));
  // A rule of namespaces that a declaration breaks, at the declaration; one that names break, at
  // their start tag.
  EXPECT_EQ(location_of_failure("<a xmlns='http://www.w3.org/XML/1998/namespace'/>"), range(3, 47));
  EXPECT_EQ(location_of_failure("<a xmlns:p='no uri'/>"), range(3, 19));
  EXPECT_EQ(location_of_failure("<a>\n<p:b x='1'></p:b></a>"), range(4, 15));
  EXPECT_EQ(location_of_failure("<a xmlns:p='u' xmlns:q='u'><b p:x='' q:x=''/></a>"),
            range(27, 45));

  std::string long_document = latin1 + "<r>";
  // Each round has three bytes that take two in UTF-8, so offsets counted after conversion would
  // be 150,000 too high at the end. The last \xE9 fills the byte at size, and the four bytes of
  // the bad reference follow it.
  for (int i = 0; i < 50'000; ++i) long_document += "<\xE9>\xFC</\xE9>";
  const auto size = static_cast<std::int64_t>(long_document.size());
  EXPECT_EQ(location_of_failure(long_document + "\xE9&#1;"), range(size + 1, size + 5));
}

TEST_F(XmlReaders, TheDeclarationIsHandedOn) {
  const char* document = "<?xml version='1.0' encoding='Iso-8859-1' standalone='yes'?><a/>";
  const xml_declaration expected{"1.0", character_encoding::iso88591, "yes"};
  EXPECT_EQ(parseutil::parseXMLString(document).declaration, expected);
  EXPECT_EQ(sax::open_xml_stream_from_string(document).get_start_document(), expected);

  event_stream events = sax::open_xml_stream_from_string("<a/>");
  EXPECT_EQ(events.get_start_document(), std::nullopt);
  // The next event is still the start of a, so asking for the end of the document fails.
  EXPECT_EQ(failure_of([&] { events.get_end_document(); }),
            "Internal_Error: Was expecting an end document event");
}

TEST_F(XmlReaders, FileErrorsNameTheFile) {
  const std::string name = testing::TempDir() + "two_roots.xml";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is parsed.
  std::ofstream(name) << "<a/><b/>";
  EXPECT_EQ(failure_of([&] { parseutil::parseXML(name); }),
            "Parsing_Error: Parse error in XML document " + name);
  std::filesystem::remove(name);
  // The file has just been removed and the other path is a directory. Only the start of the
  // message is compared; the rest is left open.
  for (const std::string& unreadable : {name, testing::TempDir()}) {
    EXPECT_THAT(failure_of([&] { parseutil::parseXML(unreadable); }),
                StartsWith("System_Error: " + unreadable));
  }
  // This device never reaches an end, so the reader has to stop at a bad byte instead of loading
  // the whole input first.
  EXPECT_THAT(failure_of([] { parseutil::parseXML("/dev/zero"); }), StartsWith("Lexing_Error"));
}

TEST_F(XmlReaders, ManyAttributesAreCheckedQuickly) {
  std::string tag = "<a";
  // Comparing each attribute with each other one would take about five billion comparisons. No
  // time limit is set, so such a check would show only as a very slow test.
  for (int i = 0; i < 100'000; ++i) tag += " attribute" + std::to_string(i) + "=''";
  EXPECT_EQ(parseutil::parseXMLString(tag + "/>").tree.entries.size(), 100'002);
  // Two names are repeated, and the one reported is the one whose first use stands later in the
  // tag, as with y in the table of syntax errors.
  EXPECT_EQ(failure_of([&] { tree_of(tag + " attribute9='' attribute7=''/>"); }),
            "Parsing_Error: Opening tag contains duplicate attribute attribute9");
}

}  // namespace
}  // namespace korvu

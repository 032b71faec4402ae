/*
 * Imports small XML Schema documents and compares the resulting declarations or error messages
 * with expected text. The helpers wrap a fragment in ever larger surroundings: a particle goes
 * into a group, the group into a schema element, and the document is then mapped under the prefix
 * `p`. Tests of single particles and bounds can therefore state just the fragment and its outcome.
 */
#include "types/schema/schema_import.hpp"

#include <gmock/gmock.h>

#include "support/failures.hpp"
#include "support/type_texts.hpp"

namespace korvu {
namespace {

using test::failure_of;

// Components of the target namespace come out with the prefix `p`, whatever prefixes the document
// itself uses.
imported_schema import_document(const std::string& text) {
  return schemamapping::map_xml_schema(namespace_prefix("p"), parseutil::parseXMLString(text));
}

// The capital S and the arbitrary namespace `x` are deliberate input: the importer has to
// recognize the element by its local name, regardless of case.
imported_schema import_declarations(const std::string& text) {
  return import_document("<x:Schema xmlns:x='x' targetNamespace='urn:t'>" + text + "</x:Schema>");
}

// The model of a particle, or the failure to import it.
std::string outcome_of(const std::string& particle) {
  // Stays empty if the import throws, and that is how the return below chooses. `failure_of`
  // yields a text even when nothing fails, so its result cannot be used to tell the two apart.
  std::string model;
  const std::string failure = failure_of([&] {
    const imported_schema imported =
        import_declarations("<group name='g'>" + particle + "</group>");
    // The wrapping group is the first declaration and is imported as a type definition, whose
    // content is the model of the particle.
    model = test::text_of(std::get<DefineType>(imported.declarations.front().desc).definition);
  });
  return model.empty() ? failure : model;
}

TEST(SchemaImport, GlobalDeclarations) {
  testing::internal::CaptureStderr();
  const imported_schema imported = import_declarations(
      "<annotation/> <element name='e' type='po:Address'/> <attribute name='a' type='xs:integer'/>"
      "<COMPLEXTYPE NAME='c' mixed='true'><complexContent><element ref='e'/><anyAttribute/>"
      "  <attribute ref='a' use='required'/></complexContent></COMPLEXTYPE>");
  // The warnings go through a buffered formatter, so they must be flushed before the captured text
  // is read.
  formatter::standard_error()->flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Annotation is ignored.Anyattribute is ignored.");

  EXPECT_EQ(imported.target_namespace.text, "urn:t");
  std::vector<std::string> declarations;
  for (const sort_decl& each : imported.declarations) {
    declarations.push_back(test::one_line(print::print_sort_decl, each));
  }
  // The attribute precedes the element although the document lists it last, and `xs:integer`
  // becomes `xsd:decimal`. The annotation and the `anyAttribute` leave nothing behind but their
  // warnings.
  EXPECT_THAT(declarations, testing::ElementsAre("define element p:e {type po:Address}",
                                                 "define attribute p:a {xsd:decimal}",
                                                 "define type p:c {attribute p:a, element p:e}"));
}

TEST(SchemaImport, Particles) {
  // A choice without alternatives matches nothing, hence `none`, and an element without a type
  // gets empty content. An attribute is optional unless its use says otherwise. Built-in types are
  // found whatever the prefix or case, as `foo:STRING` shows, and the member types of a union may
  // be separated by several spaces.
  const std::pair<const char*, const char*> particles[] = {
      {"<choice/>", "none"},
      {"<choice><element ref='a'/><element name='b'/></choice>", "element p:a | element p:b {()}"},
      {"<element xmlns:type='u' name='a' type='foo:STRING'/>", "element p:a {xsd:string}"},
      {"<group ref='h' minOccurs='0'/>", "type p:h?"},
      {"<attribute name='a' type='int'/>", "attribute p:a {xsd:int}?"},
      {"<simpleType><restriction base='xs:float'><pattern/></restriction></simpleType>",
       "xsd:float"},
      {"<list itemType='t'/>", "type p:t*"},
      {"<union memberTypes=' xs:int  t'><list itemType='boolean'/></union>",
       "xsd:int | type p:t | xsd:boolean*"},
      {"<all/>", "Internal_Error: Invalid schema: all element is found"},
      {"<extension/>", "Prototype_Error: extension attribute value 'prohibited' is not supported"},
      {"<attribute ref='a' name='b'/>",
       "Internal_Error: Invalid schema: Invalid attributes of 'element' element"},
      {"<attribute ref='a' use='Required'/>",
       "Internal_Error: Invalid schema: Invalid value of 'use' attribute"},
      {"<list/>", "Internal_Error: Invalid schema, 'list' element without a 'itemType' attribute"},
  };
  for (const auto& [particle, outcome] : particles) EXPECT_EQ(outcome_of(particle), outcome);
}

TEST(SchemaImport, ExactBounds) {
  // Read on its own, a bound keeps its exact value; widening takes place only when a particle is
  // given an occurrence range.
  EXPECT_EQ(schemamapping::bound_of_string("12"), 12);
  EXPECT_EQ(schemamapping::bound_of_string("Unbounded"), occurrence::unbounded);
  EXPECT_EQ(failure_of([] { schemamapping::bound_of_string("1x"); }),
            "Internal_Error: Not a valid schema: Bound");
}

TEST(SchemaImport, BoundsAreWidened) {
  // Ranges are widened to the nearest of `?`, `*` and `+`: 1 to 5 becomes `+`, and so does 2 to
  // unbounded. A missing bound counts as 1, so a minimum of 2 alone exceeds its maximum and is
  // refused. A maximum too large for a 64-bit integer is still accepted and ends up as `*`.
  const std::pair<std::string, const char*> bounds[] = {
      {"minOccurs='1'", "element p:e"},
      {"minOccurs='1' maxOccurs='01'", "element p:e"},
      {"maxOccurs='1'", "element p:e (minoccurs 1) (maxoccurs 1)"},
      {"maxOccurs='5'", "element p:e+"},
      {"minOccurs='2' maxOccurs='UNBOUNDED'", "element p:e+"},
      {"minOccurs='0' maxOccurs='0'", "()"},
      {"minOccurs='0' maxOccurs='1'", "element p:e?"},
      {"minOccurs='0' maxOccurs='99999999999999999999999'", "element p:e*"},
      {"minOccurs='2'", "Internal_Error: Invalid schema: Invalid bounds"},
      {"minOccurs='unbounded' maxOccurs='3'", "Internal_Error: Invalid schema: Invalid bounds"},
      {"maxOccurs='many'",
       "Internal_Error: Invalid schema: Invalid bounds: \"many\" is not an integer"},
  };
  for (const auto& [attributes, outcome] : bounds) {
    EXPECT_EQ(outcome_of("<element ref='e' " + attributes + "/>"), outcome) << attributes;
  }
}

TEST(SchemaImport, RefusedDocuments) {
  EXPECT_EQ(failure_of([] { import_document("<schema/>"); }),
            "Internal_Error: Target namespace is missing.");
  EXPECT_EQ(failure_of([] { import_document("<other/>"); }),
            "Internal_Error: Not a valid schema: schema element is not found at the toplevel.");
  // Some of these are valid inside a type but not at the top level: a reference to an attribute is
  // accepted within a complex type, yet refused as a global declaration.
  const std::pair<const char*, const char*> refusals[] = {
      {"<Import/>", "Prototype_Error: Element name, import, is not yet supported"},
      {"<element/>", "Internal_Error: Not a valid schema: Element declaration"},
      {"<attribute ref='a'/>", "Prototype_Error: Not support globle attribute referrence"},
      {"<attribute name='a' use='optional'/>", "Internal_Error: Not a valid schema: Type"},
      {"<attributeGroup/>", "Internal_Error: Not a valid schema: AttributGroup"},
  };
  for (const auto& each : refusals) {
    EXPECT_EQ(failure_of([&] { import_declarations(each.first); }), each.second);
  }
}

}  // namespace
}  // namespace korvu

/*
 * Feeds query text through the parser or normalizer and compares what the printers produce with
 * exact strings. Types, leaf literals and core expressions are covered in turn, and models that no
 * query can express are built by hand. Layout is checked with `bprintf` where line breaks matter,
 * while `one_line` is used where only the words do. Refusals are read as messages through
 * `failure_of`.
 */
#include <gmock/gmock.h>

#include "foundations/conf.hpp"
#include "foundations/syntax/print_types.hpp"
#include "support/core_text.hpp"
#include "support/failures.hpp"

namespace korvu::print {
namespace {

using test::core_of;
using test::failure_of;
using test::one_line;
using testing::EndsWith;
using testing::HasSubstr;

// Only the first type declaration of the text is returned; `.at(0)` throws if the text declares
// none.
sort_decl declaration_of(const std::string& text) {
  return parseutil::parseStringFXQuery(text).sort_decls.at(0);
}

TEST(PrintTypes, ParenthesisesOnlyWherePrecedenceAsks) {
  // Each text is both input and expected output, so a parenthesis dropped or added by the printer
  // shows as a difference. The first needs its parentheses because a choice stands inside a
  // sequence; the second has the choice inside a sequence without any.
  for (const std::string type :
       {"(text | none), (xsd:int | ())", "text, none | xsd:int, ()", "(text, none)*",
        "(text, none) & xsd:int?", "element a {attribute b {xsd:string}, type t+}",
        "document {element a}"}) {
    const std::string text = "define type t {" + type + "}";
    EXPECT_EQ(one_line(with(print_sort_decl, declaration_of(text))), text);
  }
}

TEST(PrintTypes, PrintsWhatNoQueryCanWrite) {
  const model_ptr text = fmkmodel(TextModel{});
  EXPECT_EQ(bprintf(print_model, fmkmodel(Occurrence{text, 2, 5})),
            "text (minoccurs 2) (maxoccurs 5)");
  // A minimum above the maximum allows no number of repetitions, so the model prints as `none` and
  // its bounds vanish.
  EXPECT_EQ(bprintf(print_model, fmkmodel(Occurrence{text, occurrence::unbounded, 5})), "none");
  EXPECT_EQ(bprintf(print_model, fmkmodel(TupleModel{{{{{}, "a"}, text}, {{{}, "b"}, text}}})),
            "[a : text, b : text]");
  EXPECT_THAT(failure_of([] {
                bprintf(print_datatype, datatype{Node{}, occurrence_range{2, 5}});
              }),
              HasSubstr("Cannot have complex minOccurs and maxOccurs in a Datatype"));
}

TEST(PrintTypes, BreaksLongContentInsideItsBraces) {
  // Two names of forty letters make the declaration too long for one line, which forces the break
  // after the brace and after the comma.
  const std::string name(40, 'n');
  const sort_decl wide =
      declaration_of("define element a { element " + name + ", element " + name + " }");
  EXPECT_EQ(bprintf(print_sort_decl, wide),
            "define element a {\n  element " + name + ",\n  element " + name + "\n}");
}

// `string_of_baseval` may lose digits, but `string_of_literal` must keep the value: the tiny
// decimal is shown as 0.0 yet written out in full, and the long double is shown with twelve digits
// yet written with sixteen. A quote inside a string is doubled only in the written form.
TEST(PrintLeaves, LiteralsAreShownOneWayAndWrittenAnother) {
  const struct {
    const char* source;
    const char* shown;
    const char* written;
  } rows[] = {
      {"'a\"b'", "\"a\"b\"", "\"a\"\"b\""},
      {"3e0", "3.", "3e0"},
      {"0.1234567890123456e0", "0.123456789012", "0.1234567890123456e0"},
      {"2.50", "2.5", "2.5"},
      {"100.", "100.0", "100.0"},
      {".125", "0.125", "0.125"},
      {"0.0000000000000000000001", "0.0", "0.0000000000000000000001"},
  };
  for (const auto& row : rows) {
    const atomic_value value = core_of(row.source)->as<CLiteral>()->value;
    EXPECT_EQ(string_of_baseval(value), row.shown);
    EXPECT_EQ(string_of_literal(value), row.written);
  }
}

TEST(PrintLeaves, AVeryLongDecimalIsWrittenPromptly) {
  // With 100,000 fraction digits, work that grows with the square of the length would make this
  // test noticeably slow.
  const std::string text = "1." + std::string(100'000, '7');
  EXPECT_EQ(string_of_literal(atomic_value::build<AtomicDecimal>(decimal::of_string(text))), text);
}

TEST(PrintCore, ListsQueriesAndTypes) {
  EXPECT_EQ(bprintf(print_queries, cexpr_list{core_of("1"), core_of("2")}), "1,\n2\n");
  EXPECT_EQ(bprintf(print_datatypes, std::vector<datatype>{{Node{}}, {Item{}}}), "(node), (item)");
  EXPECT_EQ(bprintf(print_modelparams, std::vector{fmkmodel(TextModel{})}), "(text)");
}

TEST(PrintCore, NamesHavePrefixesOnlyInsideTheFormsThatDeclareThem) {
  // The same element is printed twice. `print_core_expr` writes the namespace declaration first
  // and may then use the prefix; `print_cexpr` writes no declaration, so it has to spell out the
  // URI.
  const cexpr_ptr element = core_of("declare namespace shown = 'urn:shown' <shown:a/>");
  const std::string text = bprintf(print_core_expr, element);
  EXPECT_THAT(text, HasSubstr("declare namespace shown = \"urn:shown\"\n"));
  EXPECT_THAT(text, EndsWith("\n\nelement shown:a {}\n"));
  EXPECT_EQ(bprintf(print_cexpr, element), "element \"urn:shown\":a {}");
}

TEST(PrintCore, ShowsAnnotationsOnRequest) {
  const cexpr_ptr text = core_of("text {'a'}");
  text->annotation = fmkmodel(TextModel{});
  // The settings object outlives the test, so the flag is turned off again below; otherwise later
  // tests in the same process would print annotations too.
  conf::settings().print_type_annotations_on = true;
  EXPECT_EQ(one_line(text), "(text) text { (#None#) \"a\" }");
  conf::settings().print_type_annotations_on = false;
}

TEST(PrintCore, PrintsModulesWithoutTheirKeys) {
  const auto module_text = [](const char* query) {
    // Generated variable names contain a running number. Restarting the count is what makes `$1`
    // in the expected text independent of the tests run before.
    return test::counting_from_one([&] {
      const core_module modules[] = {test::normalized(query).module};
      return one_line(with(print_cquery_module_list, std::span(modules)));
    });
  };
  // The key is missing from the output, and the functions come before the global although the
  // query declares the global first.
  EXPECT_EQ(module_text("define global $g { 1 } define key 'k' {1} {2} "
                        "define function signature s(node, item?) as (empty)"
                        "define function f($a as node, $b as text+) as atomic { 2 } 3; 4"),
            "{-- Query module --} define function signature fn:s ((node), (item?)) as empty "
            "define function fn:f ($a as node $b as text+) as atomic "
            "{ let $1 as atomic := (2) return $1 } define global $g { 1 } 3, 4 ");
  EXPECT_THAT(failure_of([&] { module_text("delete $a"); }),
              HasSubstr("Printing: Updates not supported yet"));
}

}  // namespace
}  // namespace korvu::print

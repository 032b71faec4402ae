/*
 * Checks the rewriting of types into simpler equivalent ones by comparing the printed result.
 * Types are parsed against one shared set of declarations, simplified and turned back into text.
 * The cases cover occurrence bounds, sequences, unions whose alternatives cover one another, and
 * group references, which are opened just where that comes to an end.
 */
#include "types/algebra/simplification.hpp"

#include <gtest/gtest.h>

#include "support/failures.hpp"
#include "support/type_texts.hpp"

namespace korvu {
namespace {

using test::failure_of;
using test::text_of;

// Built on the first call and shared by the tests, so it must stay unchanged. In para and padded
// the recursion passes through an element p; ping, pong and list reach themselves without one.
const test::declared_types& declared() {
  static const test::declared_types types(R"(
    define element a { () }  define element b { () }  define element c { () }
    define type ab { element a | element b }
    define type para { element p { (text | type para)* } }
    define type padded { element p { text | ((), type padded) } }
    define type ping { text | type pong }  define type pong { element a | type ping }
    define type list { element a, (type list | ()) }
  )");
  return types;
}

std::string simplified(const model_ptr& type) {
  return text_of(simplification::rec_simplify_ty(declared().types, type));
}

TEST(Simplification, Rewrites) {
  // In a union, an alternative covered by another is dropped, and of two equal ones the later
  // stays: ab, c, a opens to a, b, c, a and ends as b, c, a. The empty sequence is folded into a
  // question mark when one other alternative is left, but stays beside two. A reference standing
  // alone is kept closed, and the content of a document is left as it is, unlike that of an
  // element.
  const std::pair<const char*, const char*> rewrites[] = {
      {"(text?)?", "text?"},
      {"(text+)*", "text*"},
      {"(text*)+", "text*"},
      {"(() | text)*", "text*"},
      {"()+", "()"},
      {"none*", "none*"},
      {"(), text, ()", "text"},
      {"text, text, none", "none"},
      {"text | text", "text"},
      {"none | none", "none"},
      {"() | text", "text?"},
      {"() | text*", "text*"},
      {"text | () | element a", "text | () | element a"},
      {"text | element a | text", "element a | text"},
      {"element a | text | element * { () }", "text | element *:* {()}"},
      {"element a | element a+ | element b", "element a+ | element b"},
      {"type ab", "type ab"},
      {"type ab | element c | element a", "element b | element c | element a"},
      {"element e { attribute f { (xs:int?)? }, () }", "element e {attribute f {xsd:int?}}"},
      {"document { (text?)? }", "document {text??}"},
      // The first alternative is not deterministic, so it cannot be shown to cover the second.
      {"(element a?, element a) | text", "element a?, element a | text"},
      // Replacing this reference by its definition would never end.
      {"type para | text", "type para | text"},
      {"type padded | text", "type padded | text"},
      {"type para | type para", "type para"},
  };
  for (const auto& [type, expected] : rewrites) {
    EXPECT_EQ(simplified(declared().type(type)), expected) << type;
  }
}

// A conditional puts one alternative before the simplified union of the others.
TEST(Simplification, AUnionGrownOneAlternativeAtATimeIsTheUnionOfAll) {
  const schema& types = declared().types;
  // This is simplified first, so that the loop adds to a union that has already been rewritten.
  const model_ptr others =
      simplification::rec_simplify_ty(types, declared().type("element b | text?"));
  for (const char* added : {"element c", "element a+", "element b", "element * { () }", "()",
                            "text", "element c | element b"}) {
    // The choice is built by hand because the right branch is a finished model, not text.
    // Simplifying it again must give what simplifying the flat union gives, whether the addition
    // is new, covers b, repeats a member or is itself a choice.
    const model_ptr grown = fmkmodel(ChoiceModel{declared().type(added), others});
    EXPECT_EQ(simplified(grown),
              simplified(declared().type(std::string(added) + " | element b | text?")))
        << added;
  }
}

TEST(Simplification, NestedBoundsAreMultiplied) {
  const model_ptr text = declared().type("text");
  // Both bounds are multiplied: 2 times 2 gives 4, and 3 times 2 gives 6. Bounds of exactly one
  // disappear below.
  EXPECT_EQ(simplified(test::bounded(test::bounded(text, 2, 3), 2, 2)),
            "text (minoccurs 4) (maxoccurs 6)");
  EXPECT_EQ(simplified(test::bounded(text, 1, 1)), "text");
}

TEST(Simplification, Failures) {
  // A reference in a union has to be opened. For ping that leads through pong back to ping, and
  // for list back to itself after an a, with no element around the recursion, so both end in an
  // error instead of an endless expansion.
  const std::pair<const char*, const char*> failures[] = {
      {"element e { text & text }", "Prototype_Error: Ampersand not supported"},
      {"type ping | text", R"(Wrong_Args: Cannot resolve group "":ping)"},
      {"type list | text", R"(Wrong_Args: Cannot resolve group "":list)"},
  };
  for (const auto& each : failures) {
    EXPECT_EQ(failure_of([&] { simplified(declared().type(each.first)); }), each.second);
  }
}

}  // namespace
}  // namespace korvu

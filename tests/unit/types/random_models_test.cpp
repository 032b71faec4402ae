// Random content models over three elements, judged by a matcher that tries every split of a word.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <span>

#include "foundations/overloaded.hpp"
#include "support/type_texts.hpp"
#include "types/algebra/factoring.hpp"
#include "types/algebra/first_rest.hpp"
#include "types/algebra/glushkov.hpp"
#include "types/algebra/simplification.hpp"
#include "types/algebra/subtyping.hpp"
#include "types/algebra/typeutil.hpp"
#include "types/automata/position_automata.hpp"

namespace korvu {
namespace {

using test::text_of;
using offsets = std::set<std::size_t>;

// Where a match can end that begins at one of `starts`. The group "any" matches every letter.
offsets ends_of(const model_ptr& type, std::string_view word, const offsets& starts) {
  // Stays empty for model kinds without a handler below, so `none` matches no word, not even the
  // empty one.
  offsets ends;
  // Compares only the first character of a name with one letter of the word, which works because
  // the declared elements have one-letter names.
  const auto one_letter = [&](const std::string& name) {
    for (const std::size_t start : starts) {
      if (start < word.size() && (name == "any" || name[0] == word[start])) ends.insert(start + 1);
    }
  };
  match(
      type->desc, [&](const EmptyModel&) { ends = starts; },
      [&](const TypeRefModel& unit) { one_letter(unit.name.resolved().name().local); },
      [&](const LocalElement& unit) {
        one_letter(unit.name == wildcard_relem_symbol ? "any" : unit.name.resolved().name().local);
      },
      [&](const SequenceModel& pair) {
        // Each place where the left part can end is a place where the right part can begin;
        // carrying the whole set tries all splits at once.
        ends = ends_of(pair.right, word, ends_of(pair.left, word, starts));
      },
      [&](const ChoiceModel& pair) {
        ends = ends_of(pair.left, word, starts);
        ends.merge(ends_of(pair.right, word, starts));
      },
      [&](const Occurrence& bound) {
        offsets reached = starts;
        // Past the minimum, a round is useful only if it consumes a letter, so the word's length
        // bounds the extra rounds and an unbounded maximum still terminates.
        const auto enough = bound.min.count() + static_cast<std::int64_t>(word.size());
        for (std::int64_t count = 0; count <= enough && bound.max >= count; ++count) {
          // Ends count only once the minimum is met. For `a` two to three times on `aaa`, the
          // reached sets are {0}, {1}, {2}, {3}, and the rounds with counts 2 and 3 give the ends
          // {2, 3}.
          if (bound.min <= count) ends.insert(reached.begin(), reached.end());
          reached = ends_of(bound.body, word, reached);
        }
      },
      [](const auto&) {});
  return ends;
}

// The match must start at the first letter and be able to end exactly after the last.
bool matches(const model_ptr& type, std::string_view word) {
  return ends_of(type, word, {0}).contains(word.size());
}

class RandomModels : public testing::Test {
 protected:
  RandomModels() {
    // The list grows while it is read, shortest words first, so the loop may stop at the first
    // word of four letters: everything shorter has been extended by then. Indexes are used because
    // `push_back` can invalidate iterators. The result is 1 + 3 + 9 + 27 + 81 = 121 words.
    for (std::size_t shorter = 0; words[shorter].size() < 4; ++shorter) {
      for (const char last : {'a', 'b', 'c'}) words.push_back(words[shorter] + last);
    }
    // Only the wildcard matches d.
    for (std::size_t shorter = 0; longer_words[shorter].size() < 6; ++shorter) {
      for (const char last : {'a', 'b', 'c', 'd'}) {
        longer_words.push_back(longer_words[shorter] + last);
      }
    }
  }

  // Builds a random model at most `depth` operators deep. Two of the five outcomes reach the
  // default branch, so repetitions are twice as likely as sequences or choices.
  model_ptr pick(int depth, bool with_wildcard = true) {
    constexpr occurrence_range ranges[] = {
        occurrence::optional, occurrence::star, occurrence::plus, {2, 3}, {0, 2}, {0, 0}};
    const auto part = [&] { return pick(depth - 1, with_wildcard); };
    switch (depth == 0 ? 0 : random_() % 5) {
      // Without wildcards the last leaf is left out of the draw, so `type any` must remain the
      // last entry of `leaves_`.
      case 0: return leaves_[random_() % (leaves_.size() - (with_wildcard ? 0 : 1))];
      case 1: return fmkmodel(SequenceModel{part(), part()});
      case 2: return fmkmodel(ChoiceModel{part(), part()});
      default:
        const occurrence_range range = ranges[random_() % std::size(ranges)];
        return test::bounded(part(), range.min, range.max);
    }
  }

  testing::AssertionResult is_within(const model_ptr& small, const model_ptr& big) const {
    return is_within(small, big, words);
  }

  // Returns the first counterexample as the failure text. Success only means that none of the
  // words tried is one.
  testing::AssertionResult is_within(const model_ptr& small, const model_ptr& big,
                                     std::span<const std::string> words) const {
    for (const std::string& word : words) {
      if (matches(small, word) && !matches(big, word)) {
        return testing::AssertionFailure()
               << '"' << word << "\" is in " << text_of(small) << " but not in " << text_of(big);
      }
    }
    return testing::AssertionSuccess();
  }

  // `leaves_` is initialized from this member, so it has to be declared before it.
  test::declared_types declared{
      "define type a { element a { () } } define type b { element b { () } }"
      "define type c { element c { () } } define type any { element * { () } }"};
  std::vector<std::string> words{""};
  std::vector<std::string> longer_words{""};

 private:
  // A fixed seed, with a new fixture for each test, makes each test draw the same models on every
  // run, so a failure can be repeated.
  std::mt19937 random_{2002};
  // `type a` and `type b` are listed twice to be drawn more often, which makes it likelier that
  // two models have words in common.
  std::vector<model_ptr> leaves_{declared.type("type a"), declared.type("type a"),
                                 declared.type("type b"), declared.type("type b"),
                                 declared.type("type c"), declared.type("()"),
                                 declared.type("none"),   declared.type("type any")};
};

TEST_F(RandomModels, EveryWordOfASubtypeMatchesItsSupertype) {
  int subtypes = 0;
  for (int round = 0; round < 6000; ++round) {
    const model_ptr small = pick(3);
    const model_ptr big = pick(3);
    try {
      if (!subsumption::isSubtype(declared.types, small, big)) continue;
    } catch (const error::query& failure) {
      // Models with an ambiguous content model are refused with this error and skipped; any other
      // kind of error fails the test.
      ASSERT_EQ(failure.kind(), error::Non_Deterministic_Regexp);
      continue;
    }
    ++subtypes;
    ASSERT_TRUE(is_within(small, big, longer_words));
  }
  // The check in the loop only runs for pairs found to be subtypes, so this guards against a test
  // that passes because nearly all pairs were skipped.
  EXPECT_GT(subtypes, 500);
}

// The units of these models have no content, so a word of the smaller model that the larger one
// misses is the only reason for a no. The words tried are those of the smaller model when it has
// none longer.
TEST_F(RandomModels, EveryNoHasAWordOfTheSubtypeThatTheSupertypeMisses) {
  int refused = 0;
  for (int round = 0; round < 4000; ++round) {
    const model_ptr small = pick(3);
    const model_ptr big = pick(3);
    // `longer_words` ends at six letters. A model with longer words might differ from the larger
    // one only there, and a correct no would then look wrong.
    if (schemautil::factor_aux(declared.types, small).max > 6) continue;
    try {
      if (subsumption::isSubtype(declared.types, small, big)) continue;
    } catch (const error::query& failure) {
      ASSERT_EQ(failure.kind(), error::Non_Deterministic_Regexp);
      continue;
    }
    ++refused;
    ASSERT_FALSE(is_within(small, big, longer_words)) << text_of(small) << " <: " << text_of(big);
  }
  EXPECT_GT(refused, 1000);
}

TEST_F(RandomModels, TheSearchForInclusionAgreesWithTheProductOfTheComplement) {
  using namespace automata;
  int included = 0;
  for (int round = 0; round < 3000; ++round) {
    const model_ptr small = pick(3, false);
    const model_ptr big = pick(3, false);
    const nfa x = build_glushkov(glushkov::normalize_regexp(small));
    dfa y;
    try {
      // Throws when `big` is not deterministic. Such a pair is skipped before `includes` is asked
      // about it.
      y = build_dtm_glushkov(glushkov::normalize_regexp(big));
    } catch (const error::query&) {
      continue;
    }
    const bool answer = glushkov::includes(small, big);
    // `small` is included exactly when it shares no word with the complement of `big`. The
    // complement is taken over the letters of `x` too, so that a letter unknown to `big` leads to
    // its sink instead of being overlooked.
    ASSERT_EQ(answer, !intersects_dtm(x, negates_in_alphabet_space(y, x.alphabet())).reachable());
    included += answer;
    for (const std::string& word : words) {
      if (!matches(small, word)) continue;
      // A word in both models proves that they intersect; a word in `small` alone proves that the
      // answer must have been no.
      ASSERT_TRUE(matches(big, word) ? glushkov::intersects(small, big) : !answer) << word;
    }
  }
  EXPECT_GT(included, 300);
}

TEST_F(RandomModels, SimplifyingAndFactoringLoseNoWord) {
  for (int round = 0; round < 1500; ++round) {
    const model_ptr type = pick(4);
    // Both rewrites may widen a model, so only one direction is checked: no word of the original
    // may be lost.
    ASSERT_TRUE(is_within(type, simplification::rec_simplify_ty(declared.types, type)));
    ASSERT_TRUE(is_within(type, typeutil::defactor(typeutil::factor(declared.types, type))));
  }
}

TEST_F(RandomModels, AWordMatchesExactlyWhenItsRestMatchesSomeEntry) {
  for (int round = 0; round < 500; ++round) {
    const model_ptr type = pick(4, false);
    ASSERT_EQ(schemautil::empty(declared.types, type), matches(type, ""));
    const auto entries = schemautil::first_rest_with_model(declared.types, type);
    // Skips the empty word, which heads the list and has no first letter; the nullability check
    // above covers it.
    for (const std::string& word : std::span(words).subspan(1)) {
      // An entry fits if its label is the word's first letter and its rest matches the remainder.
      // Labels are compared by name, which is why the model is drawn without wildcards.
      const bool fits = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.label.relem().name().local[0] == word[0] &&
               matches(entry.rest, word.substr(1));
      });
      ASSERT_EQ(fits, matches(type, word)) << word << " in " << text_of(type);
    }
  }
}

}  // namespace
}  // namespace korvu

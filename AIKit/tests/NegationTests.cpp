/*
 * Tests finding negated words in English and Spanish text. words() splits and normalises the text,
 * cues() finds the negating expressions and the direction they reach, and negatedWords() returns
 * the indices of the words they cover. isNegated() answers the same question for a range or a
 * phrase. The limits count words after and before a cue, and clause mode follows a clause instead.
 */
#include <gtest/gtest.h>

#include <thread>

#include "AIKit/Negation.h"

namespace vx::ai {
namespace {

using namespace Negation;

// The texts of the negated words.
std::vector<std::string> negated(std::string_view text, std::int64_t following = 3, std::int64_t preceding = 3,
                                 bool clauses = false) {
  // negatedWords() returns indices into this same list, so both calls must be given the same text.
  auto all = words(text);
  std::vector<std::string> out;
  for (auto i : negatedWords(text, all, following, preceding, clauses)) out.push_back(all[i].text);
  return out;
}

using Texts = std::vector<std::string>;

TEST(Negation, SplitsWordsWithTheirMarks) {
  auto w = words("Don’t call O’Brien, well-known... No. 5 - it's 'x' ¿Sí?");
  std::vector<std::string> texts;
  for (const auto& word : w) texts.push_back(word.text);
  // Case, accents and the curly apostrophe are normalised away, while inner hyphens stay. A dash
  // standing alone is no word.
  EXPECT_EQ(texts, (Texts{"don't", "call", "o'brien", "well-known", "no", "5", "it's", "x", "si"}));
  EXPECT_TRUE(w[0].capitalized);
  EXPECT_FALSE(w[1].capitalized);
  EXPECT_EQ(w[2].breakAfter, ',');
  EXPECT_EQ(w[3].breakAfter, '.');
  EXPECT_TRUE(w[4].period);
  EXPECT_FALSE(w[5].breakAfter);
  EXPECT_EQ(w[8].breakAfter, '?');
  const std::string_view text = "  Ärger!";
  auto one = words(text);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].text, "arger");
  // Ranges are byte offsets into the original text, not the normalised word: here 2 to 8, since Ä
  // takes two bytes.
  EXPECT_EQ(text.substr(one[0].range.lower, one[0].range.upper - one[0].range.lower), "Ärger");
  EXPECT_TRUE(words("?! -- ...").empty());
  EXPECT_FALSE(hasNegation("?! -- ..."));
}

TEST(Negation, FindsCuesAndSkipsLookalikes) {
  struct Case {
    const char* text;
    std::size_t cues;
  };
  // The zero rows hold a cue word in a harmless use, such as "No." before a number or "off" after
  // a verb.
  const Case cases[] = {
      {"No. 5 is fine", 0},
      {"No 5 is fine", 0},
      {"No problem on Friday", 0},
      {"please turn off the light", 0},
      {"my Friday off request", 0},
      {"but Friday works", 0},
      {"más o menos", 0},
      {"not only Monday but Tuesday", 0},
      {"no later than 5", 0},
      {"Dr No", 0},
      {"off we go", 0},
      {"no longer Monday", 1},
      {"nothing except Friday", 2},
      {"outside of office hours", 1},
      {"other than Bob", 1},
      {"apart from Bob", 1},
      {"save for Friday", 1},
      {"isn't ok on Monday", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(cues(c.text).size(), c.cues) << c.text;

  const std::string text = "Monday is not possible";
  auto found = cues(text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].reach, Reach::preceding);
  // Word indices with both ends included: "not" is word 2 and "possible" word 3. The range, in
  // contrast, excludes its upper end.
  EXPECT_EQ(found[0].first, 2);
  EXPECT_EQ(found[0].last, 3);
  EXPECT_EQ(text.substr(found[0].range.lower, found[0].range.upper - found[0].range.lower), "not possible");
  EXPECT_FALSE(found[0].closing);

  // A "No." that stands alone after the question negates what came before it, so it reaches back
  // across the question mark.
  auto closing = cues("Monday? No.");
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_TRUE(closing[0].closing);
  EXPECT_EQ(closing[0].reach, Reach::preceding);
}

TEST(Negation, ReachesTheNegatedWords) {
  // "on" uses up the single step without being reported itself; a second step gets to "Monday".
  EXPECT_EQ(negated("not on Monday", 1), Texts{});
  EXPECT_EQ(negated("not on Monday", 2), Texts{"monday"});
  EXPECT_EQ(negated("Monday is not possible", 3, 1), Texts{});
  EXPECT_EQ(negated("Monday is not possible", 3, 2), Texts{"monday"});
  EXPECT_EQ(negated("Monday? No."), Texts{"monday"});
  EXPECT_EQ(negated("Monday. Not possible"), Texts{});  // a cue that is not closing stops at the sentence end
  EXPECT_EQ(negated("I work Fridays off"), Texts{"fridays"});
  EXPECT_EQ(negated("anything but Friday"), Texts{"friday"});
  EXPECT_EQ(negated("todos menos el lunes"), Texts{"lunes"});
  EXPECT_EQ(negated("Mondays excluded"), Texts{"mondays"});
  EXPECT_EQ(negated("never in New York City Hall"), (Texts{"new", "york", "city"}));
  EXPECT_EQ(negated("meet in New York? no"), (Texts{"new", "york"}));
  EXPECT_EQ(negated("sin cebolla"), Texts{"cebolla"});
  EXPECT_EQ(negated("2 off"), Texts{"2"});
}

TEST(Negation, ClauseModeReachesToTheEndOfTheClause) {
  // Clause mode lists small words such as "on" as well, and the comma ends the reach before
  // "only".
  EXPECT_EQ(negated("not on Monday, only Tuesday", 3, 3, true), (Texts{"on", "monday"}));
  EXPECT_EQ(negated("nothing except Friday but Saturday", 3, 3, true), (Texts{"except", "friday"}));
  EXPECT_EQ(negated("not, Monday", 3, 3, true), Texts{});
  // With a limit of 2 the reach is four words here, so "e" and "f" stay out.
  EXPECT_EQ(negated("never a b c d e f", 2, 3, true), (Texts{"a", "b", "c", "d"}));
}

TEST(Negation, AsksAboutRangesAndPhrases) {
  const std::string text = "customers not in New York";
  const auto at = text.find("York");
  // The range covers just the "Yo" of "York": touching part of a negated word is enough, while the
  // empty range below touches nothing.
  EXPECT_TRUE(isNegated(TextRange{at, at + 2}, text, 3, 3, false));
  EXPECT_FALSE(isNegated(TextRange{0, 9}, text, 3, 3, false));
  EXPECT_FALSE(isNegated(TextRange{at, at}, text, 3, 3, false));
  EXPECT_TRUE(isNegated("new york", text, 3, 3));
  EXPECT_FALSE(isNegated("customers", text, 3, 3));
  EXPECT_FALSE(isNegated("Boston", text, 3, 3));
  EXPECT_FALSE(isNegated("", text, 3, 3));
  EXPECT_TRUE(isNegated("lunes", "todos menos el Lunes", 2, 2));
}

TEST(Negation, WordSetsAreBuiltOnceForEveryThread) {
  // Each thread stores the address it got in its own slot, and the block joins them all before the
  // slots are compared.
  std::vector<const WordSets*> seen(4);
  {
    std::vector<std::jthread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = &wordSets(); });
  }
  for (auto* s : seen) EXPECT_EQ(s, &wordSets());
  // The sizes are pinned, so adding or removing a word means updating these numbers.
  EXPECT_EQ(wordSets().stopWords.size(), 98u);
  EXPECT_EQ(wordSets().cueWords.size(), 20u);
}

}  // namespace
}  // namespace vx::ai

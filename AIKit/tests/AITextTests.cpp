/*
 * Covers the helpers that prepare text for a prompt: joining it into one line, cutting it to a
 * length in user-perceived characters, and breaking up runs of quotes and backticks.
 */
#include <gtest/gtest.h>

#include "AIKit/AIText.h"

namespace vx::ai {
namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(AIText, OneLineJoinsWordsWithSingleSpaces) {
  // A run of mixed whitespace, Unicode separators included, shrinks to one space, and the ends are
  // trimmed.
  EXPECT_EQ(AIText::oneLine("  customers\tin  Berlin\r\nor\u2028Paris\v\f\u0085x\u00a0y  "),
            "customers in Berlin or Paris x y");
  EXPECT_EQ(AIText::oneLine(" \t\n "), "");
  EXPECT_EQ(AIText::oneLine("São Paulo"), "São Paulo");
}

TEST(AIText, ClipCutsAtTheLastSpaceOnlyWhenThatKeepsMoreThanHalf) {
  const std::string late = repeat("a", 290) + " " + repeat("b", 109);  // 400 characters
  EXPECT_EQ(AIText::clip(late, 300), repeat("a", 290));
  const std::string early = repeat("a", 100) + " " + repeat("b", 299);
  // The space sits at 100, below half of 300, so the cut falls at exactly 300: 100 + 1 + 199.
  EXPECT_EQ(AIText::clip(early, 300), repeat("a", 100) + " " + repeat("b", 199));
  EXPECT_EQ(AIText::clip(early, 401), early);
  // Exactly half before the space is not enough.
  EXPECT_EQ(AIText::clip("abcde fghij", 10), "abcde fghi");
  EXPECT_EQ(AIText::clip("abcdef ghij", 10), "abcdef");
  // Characters are user-perceived: an accent built from two code points counts once.
  const std::string accented = repeat("e\u0301", 6) + " " + repeat("x", 5);
  // Twelve characters in all; the space follows the sixth, more than half of 10.
  EXPECT_EQ(AIText::clip(accented, 10), repeat("e\u0301", 6));
  EXPECT_EQ(AIText::clip(repeat("é", 12), 10), repeat("é", 10));
}

TEST(AIText, QuoteSafeBreaksTripleQuotesAndFences) {
  // Three quotes become one and the fourth stays, which leaves two.
  EXPECT_EQ(AIText::quoteSafe("\"\"\"\""), "\"\"");
  EXPECT_EQ(AIText::quoteSafe("say \"\"\"hi\"\"\" now"), "say \"hi\" now");
  EXPECT_EQ(AIText::quoteSafe("```sql```"), "'sql'");
  EXPECT_EQ(AIText::quoteSafe("``````"), "''");
  EXPECT_EQ(AIText::quoteSafe("\"\" \"\""), "\"\" \"\"");
}

}  // namespace
}  // namespace vx::ai

/*
 * Checks characterCount, characterPrefix and characterBoundaries against hand-written answers and,
 * over random texts, against ICU's root-locale character iterator. icuCount supplies the ICU
 * answer; the random test holds the count to it, and the boundary list to the count.
 */
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>

#include "TextKit/Text.h"

namespace vx::text {
namespace {

// next() gives each boundary after the one at 0, so the steps before DONE number the characters,
// and an empty text gives 0. The iterator reads u in place, so u must outlive the loop.
std::size_t icuCount(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  it->setText(u);
  std::size_t n = 0;
  while (it->next() != icu::BreakIterator::DONE) ++n;
  return n;
}

TEST(Characters, CountsUserPerceivedCharacters) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\r\nb", 3},
      {"\r\n\r\n", 2},
      {"\n\r", 2},
      {"\r", 1},
      {"caf\u00E9", 4},
      {"cafe\u0301", 4},
      {"\u00E9\u0301", 1},
      {"\U0001F1E9\U0001F1EA", 1},                        // a flag
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // a family
      {"\uAC00\u11A8", 1},
      {"\xC2\xA0x\xCB\xBF", 3},
      {std::string("a\0b", 3), 3},
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(characterCount(text), count) << text;
}

TEST(Characters, PrefixAndBoundariesCutBetweenCharacters) {
  EXPECT_EQ(characterPrefix("a\r\nb", 2), "a\r\n");
  EXPECT_EQ(characterPrefix("abc", 0), "");
  EXPECT_EQ(characterPrefix("abc", 10), "abc");
  EXPECT_EQ(characterPrefix("e\u0301x", 1), "e\u0301");
  EXPECT_EQ(characterPrefix("\u00E9t\u00E9", 2), "\u00E9t");
  // CR LF takes bytes 1 and 2, é takes bytes 3 and 4, hence 5 as the closing offset.
  EXPECT_EQ(characterBoundaries("a\r\n\u00E9"), (std::vector<std::size_t>{0, 1, 3, 5}));
  EXPECT_EQ(characterBoundaries("e\u0301x"), (std::vector<std::size_t>{0, 3, 4}));
  EXPECT_EQ(characterBoundaries(""), (std::vector<std::size_t>{0}));
}

TEST(Characters, FastRoadCountsAsTheBreakIterator) {
  std::mt19937 random(3);
  // The last two entries are the halves of é: side by side they form one code point, apart they
  // are ill-formed bytes, which both sides must count alike.
  const char* pool[] = {"a",          "\r",     "\n",     " ",      "\x01",   "\u00E9",
                        "\u00FF",     "\u02FF", "\u0301", "\u0416", "\u200D", "\U0001F600",
                        "\U0001F1E9", "\u1100", "\u1161", "\xC3",   "\xA9"};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    int length = static_cast<int>(random() % 8);
    for (int k = 0; k < length; ++k) s += pool[random() % std::size(pool)];
    ASSERT_EQ(characterCount(s), icuCount(s)) << s;
    // The closing s.size() entry starts no character, hence the minus one; an empty text has the
    // list {0} and count 0.
    ASSERT_EQ(characterBoundaries(s).size() - 1, characterCount(s)) << s;
  }
}

}  // namespace
}  // namespace vx::text

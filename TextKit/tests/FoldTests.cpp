#include <gtest/gtest.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <random>

#include "TextKit/ICUText.h"
#include "TextKit/Text.h"
#include "support/TextTestSupport.h"

namespace vx::text {
namespace {

std::string reference(std::string_view s) {
  std::string out;
  foldWithICU(s, out);
  return out;
}

TEST(Fold, Examples) {
  EXPECT_EQ(fold("Stra\u00DFe"), "strasse");
  EXPECT_EQ(fold("\u00C9COLE \u00E0 C\u00D4T\u00C9"), "ecole a cote");
  EXPECT_EQ(fold("\u03A9\u03BC\u03AD\u03B3\u03B1"), "\u03C9\u03BC\u03B5\u03B3\u03B1");
  EXPECT_EQ(fold("\u0419"), "\u0438");                          // Й loses its breve
  EXPECT_EQ(fold("e\u0301"), "e");                              // decomposed accents go too
  EXPECT_EQ(fold("\u05E9\u05C1\u05B8"), "\u05E9\u05B8\u05C1");  // Hebrew points stay (in canonical order)
  EXPECT_EQ(fold("\u0E01\u0E34"), "\u0E01\u0E34");              // so do Thai vowels
  EXPECT_EQ(fold("\u0301abc"), "\u0301abc");                    // a mark with no base stays
  EXPECT_EQ(fold("ABC xyz 123 \t\r\n"), "abc xyz 123 \t\r\n");
  EXPECT_EQ(fold(std::string("A\0B", 3)), std::string("a\0b", 3));
  EXPECT_EQ(fold("\x80 A"), "\uFFFD a");
  std::string out = "keep ";
  foldAppend("\u00C5SA", out);
  EXPECT_EQ(out, "keep asa");
}

// The tables are derived from ICU code point by code point; check each one, alone and among
// neighbours, so that a code point whose fold depends on context cannot hide in them.
TEST(Fold, TablesEqualTheIcuRoadForEveryCodePointTheyCover) {
  for (UChar32 c = 0; c < 0x2600; ++c) {
    if (c == 0x530) c = 0x2000;
    if (U_IS_SURROGATE(c)) continue;
    std::string s = utf8(c);
    ASSERT_EQ(fold(s), reference(s)) << std::hex << c;
    std::string framed = "\u00C9" + s + "A" + s;
    ASSERT_EQ(fold(framed), reference(framed)) << std::hex << c;
  }
}

TEST(Fold, EveryPairOfLatinCodePointsFoldsAsIcuDoes) {
  std::vector<std::string> latin;
  for (UChar32 c = 0x20; c < 0x250; ++c) {
    if (c < 0x7F || c >= 0xA0) latin.push_back(utf8(c));
  }
  for (const auto& a : latin) {
    for (const auto& b : latin) {
      std::string s = a + b;
      ASSERT_EQ(fold(s), reference(s)) << s;
    }
  }
}

TEST(Fold, RandomMixedTextsFoldAsIcuDoes) {
  std::mt19937 random(11);
  const UChar32 pool[] = {'a',   'Z',   ' ',   '1',   0xC4,  0xDF,   0xE9,   0x130,  0x131,   0x152,  0x1C4,  0x1C5,
                          0x3A3, 0x3C2, 0x390, 0x419, 0x451, 0x2013, 0x2122, 0x212B, 0x2126,  0x2160, 0x2550, 0x301,
                          0x308, 0x327, 0x5D0, 0x5B8, 0xE01, 0xE34,  0x1E9E, 0xFB01, 0x1F600, 0xAC00, 0x3099};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    int length = static_cast<int>(random() % 8);
    for (int k = 0; k < length; ++k) s += utf8(pool[random() % std::size(pool)]);
    ASSERT_EQ(fold(s), reference(s)) << s;
  }
}

}  // namespace
}  // namespace vx::text

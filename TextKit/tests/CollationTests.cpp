/*
 * Holds compare, appendSortKey and appendPrimaryKey to the order of the ICU collator.
 * compareWithICU gives the expected order for compare and for full sort keys,
 * comparePrimaryWithICU the one for primary keys, which ignore accents and case. The same tricky
 * pairs feed the direct comparisons, the sorting test and the primary-key test, and fixed-seed
 * random texts add further combinations. A primary key may be refused, so orders are compared only
 * where both texts have one, and a separate test pins examples of refusal.
 */
#include <gtest/gtest.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <optional>
#include <random>

#include "TextKit/ICUText.h"
#include "TextKit/Text.h"
#include "support/TextTestSupport.h"

namespace vx::text {
namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Starts from an empty buffer, so the result is the key alone. std::string compares chars as
// unsigned bytes and puts a prefix first, so comparing two results gives memcmp order with length
// deciding ties.
std::string sortKey(std::string_view s) {
  std::string key;
  appendSortKey(s, key);
  return key;
}

// Pairs where a careless order goes wrong: numbers by value, case and accents only on ties,
// expansions, ignorable controls, leading zeros, long digit runs.
const std::pair<const char*, const char*> trickyPairs[] = {
    {"item 2", "item 10"},
    {"file9.txt", "file10.txt"},
    {"a", "A"},
    {"a", "B"},
    {"A", "b"},
    {"resume", "r\u00E9sum\u00E9"},
    {"r\u00E9sum\u00E9", "Resume"},
    {"01", "1"},
    {"1", "01"},
    {"007", "7"},
    {"0", "00"},
    {"", "a"},
    {"", "\x01"},
    {"a\x01"
     "b",
     "ab"},
    {"ss", "\u00DF"},
    {"ae", "\u00E6"},
    {"\u00E6", "af"},
    {"Z", "\u00E4"},
    {"x-1", "x1"},
    {"x 1", "x1"},
    {"1.5", "1.10"},
    {"-5", "-10"},
    {"abc", "abc "},
    {"\u00C5", "A\u030A"},
    {"a\u0308", "\u00E4"},
    {"\u00E4b", "ab"},
    {"\u00E41", "a1"},
    {"a1\u00E4", "a1a"},
    {"\u00B2", "2"},
    {"\u00BD", "1/2"},
    {"123456789012345678901234567890", "123456789012345678901234567891"},
    {"99999999999999999999", "100000000000000000000"},
    {"Stra\u00DFe", "Strasse"},
    {"\u0152uvre", "Oeuvre"},
    {"caf\u00E9 10", "cafe 9"},
    {"\u20AC 5", "$ 5"},
    {"\u2550", "\u2551"},
    {"\u0416", "\u0436"},
    {"\u4E00", "\u4E01"},
    {"\xFF", "\xFE"},
    {"a\xFF", "a\xEF\xBF\xBD"},
    {"L\u00B7", "Lz"},
    {"l\u00B7a", "la"},
    {"L", "L\u00B7"},
    {"al\u0387", "alz"},
    {"\u0418\u0306", "\u0419"},
    {"\u0438\u0306\u0430", "\u0438\u0430"},
    {"\u0418\u0301\u0306", "\u0418\u0306"},
    {"\u041C\u043E\u0441\u043A\u0432\u0430", "\u041C\u0438\u043D\u0441\u043A"},
    {"\u03A9\u03BC\u03AD\u03B3\u03B1", "\u03A9\u03BC\u03B5\u03B3\u03B1"},
    {"\u042F\u0440 2", "\u044F\u0440 10"},
};

TEST(Compare, Examples) {
  EXPECT_LT(compare("item 2", "item 10"), 0);
  EXPECT_LT(compare("a", "A"), 0);
  EXPECT_LT(compare("A", "b"), 0);
  EXPECT_LT(compare("resume", "r\u00E9sum\u00E9"), 0);
  EXPECT_LT(compare("01", "1"), 0);  // equal to the collator; code points decide
  EXPECT_EQ(compare("same", "same"), 0);
  EXPECT_NE(compare("\u00C5", "A\u030A"), 0);  // canonically equal, different code points
}

TEST(Compare, TrickyPairsMatchIcuAndSortKeys) {
  for (auto [a, b] : trickyPairs) {
    // compare must return the very number compareWithICU does, not merely one of the same sign.
    // For "item 2" and "item 10" that is -1, since 2 is below 10 by value, and the swapped call
    // must give 1.
    int expected = compareWithICU(a, b);
    EXPECT_EQ(compare(a, b), expected) << a << " | " << b;
    EXPECT_EQ(compare(b, a), -expected) << a << " | " << b;
    EXPECT_EQ(sign(sortKey(a).compare(sortKey(b))), expected) << a << " | " << b;
  }
  std::string longRun(300, '7');
  EXPECT_EQ(compare(longRun + "1", longRun + "2"), compareWithICU(longRun + "1", longRun + "2"));
}

TEST(Compare, EveryPairOfTableCodePointsMatchesIcu) {
  std::vector<std::string> texts;
  // Code points below U+0250 are taken whole, the other ranges at steps of 2 and 7: 592 + 224 +
  // 220 = 1036 texts, so just over a million ordered pairs, each text with itself included.
  for (UChar32 c = 0; c < 0x250; ++c) texts.push_back(utf8(c));
  for (UChar32 c = 0x370; c < 0x530; c += 2) texts.push_back(utf8(c));
  for (UChar32 c = 0x2000; c < 0x2600; c += 7) texts.push_back(utf8(c));
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      ASSERT_EQ(compare(a, b), compareWithICU(a, b)) << a << " | " << b;
    }
  }
}

TEST(Compare, RandomTextsMatchIcuAndSortKeys) {
  std::mt19937 random(5);
  // '0' stands twice, so it is drawn twice as often and leading zeros come up more. Some entries
  // matter as neighbours: 0xB7 after l or L, 0x306 after 0x418 or 0x438.
  const UChar32 pool[] = {'a',   'A',   'b',   'e',   'E',    'z',    ' ',    '-',    '.',   '_',   '0',   '0',
                          '1',   '2',   '9',   0x01,  0x09,   0xC4,   0xE4,   0xE9,   0xC9,  0xDF,  0xE6,  0xF8,
                          0x152, 0x131, 0x130, 0xB2,  0xBD,   0xAD,   0x2013, 0x20AC, 0x2122, 0x2550, 0x301, 0x308,
                          0x416, 0x3B1, 0x4E00, 'l',  'L',    0xB7,   0x387,  0x418,  0x438, 0x306, 0x42F, 0x3A9,
                          0x43E, 0x419, 0x3AD};
  auto make = [&] {
    std::string s;
    int length = static_cast<int>(random() % 7);
    for (int k = 0; k < length; ++k) s += utf8(pool[random() % std::size(pool)]);
    return s;
  };
  for (int round = 0; round < 100000; ++round) {
    std::string a = make(), b = make();
    int expected = compareWithICU(a, b);
    ASSERT_EQ(compare(a, b), expected) << a << " | " << b;
    if (round % 10 == 0) {
      ASSERT_EQ(sign(sortKey(a).compare(sortKey(b))), expected) << a << " | " << b;
    }
  }
}

TEST(Compare, SortingByKeysGivesTheOrderOfCompare) {
  std::vector<std::string> texts;
  for (auto [a, b] : trickyPairs) {
    texts.push_back(a);
    texts.push_back(b);
  }
  std::vector<std::string> byCompare = texts, byKey = texts;
  // Sorting asks more than correct pairs: the order must be consistent across the whole list.
  // Texts that occur twice, such as "01", do no harm, since equal strings are interchangeable in
  // the result.
  std::sort(byCompare.begin(), byCompare.end(), [](const auto& a, const auto& b) { return compare(a, b) < 0; });
  std::sort(byKey.begin(), byKey.end(), [](const auto& a, const auto& b) { return sortKey(a) < sortKey(b); });
  EXPECT_EQ(byCompare, byKey);
  // appendSortKey must keep what the buffer holds and add the same key bytes whatever precedes
  // them.
  std::string keys = "prefix";
  appendSortKey("x", keys);
  EXPECT_EQ(keys, "prefix" + sortKey("x"));
}

// The first level alone, as the collator itself orders it.
int comparePrimaryWithICU(std::string_view a, std::string_view b) {
  // The strength is changed on a clone because the shared collator is const and must stay tertiary
  // for its other users. The clone keeps the numeric setting and is made once, on the first call.
  static const icu::Collator* primary = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::Collator* c = rootCollator().clone();
    c->setAttribute(UCOL_STRENGTH, UCOL_PRIMARY, status);
    return c;
  }();
  UErrorCode status = U_ZERO_ERROR;
  return sign(primary->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                   icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status));
}

// The leading "x" shows whether a refusal left the buffer untouched; on success it is cut off
// again. nullopt means refused, which is not the same as an empty key.
std::optional<std::string> primaryKey(std::string_view s) {
  std::string key = "x";
  if (!appendPrimaryKey(s, key)) {
    EXPECT_EQ(key, "x") << s;
    return std::nullopt;
  }
  return key.substr(1);
}

TEST(Compare, PrimaryKeysOrderAsTheCollatorsFirstLevel) {
  for (auto [a, b] : trickyPairs) {
    auto ka = primaryKey(a), kb = primaryKey(b);
    // Texts that differ only in case or accents, such as "a" and "A", give 0 here, so their keys
    // must be equal byte for byte.
    if (ka && kb) EXPECT_EQ(sign(ka->compare(*kb)), comparePrimaryWithICU(a, b)) << a << " | " << b;
  }
  std::mt19937 random(11);
  const UChar32 pool[] = {'a',   'A',   'b',   'e',   'E',    'z',    ' ',    '-',    '.',    '/',   '0',   '0',
                          '1',   '2',   '9',   0x01,  0x09,   0xC4,   0xE4,   0xE9,   0xC9,   0xDF,  0xE6,  0xF8,
                          0x152, 0x131, 0x130, 0xB2,  0xBD,   0xAD,   0x1C4,  0x1F1,  0x2013, 0x20AC, 0x2122, 0x2550,
                          'l',   'L',   0xB7,  0x387, 0x418,  0x438,  0x306,  0x42F,  0x3A9,  0x43E, 0x419, 0x3AD};
  auto make = [&] {
    std::string s;
    int length = static_cast<int>(random() % 9);
    for (int k = 0; k < length; ++k) s += utf8(pool[random() % std::size(pool)]);
    return s;
  };
  int keyed = 0;
  for (int round = 0; round < 100000; ++round) {
    std::string a = make(), b = make();
    auto ka = primaryKey(a), kb = primaryKey(b);
    if (!ka || !kb) continue;
    ++keyed;
    ASSERT_EQ(sign(ka->compare(*kb)), comparePrimaryWithICU(a, b)) << a << " | " << b;
  }
  // Rounds with a refused text are skipped, so without this floor the test could pass having
  // compared almost nothing.
  EXPECT_GT(keyed, 50000);
}

TEST(Compare, PrimaryKeysLeaveToTheCollatorWhatTheTableLacks) {
  for (const char* text : {"\u4E00", "a\u0301", "\xFF", "x\u05D0", "Col\u00B7legi", "\u0418\u0306"}) {
    EXPECT_FALSE(primaryKey(text)) << text;
  }
  // Characters that begin a contraction, where its second doesn't follow.
  for (const char* text : {"Hello", "l", "L\u00E9on", "\u0418\u0432\u0430\u043D", "\u0438"}) {
    EXPECT_TRUE(primaryKey(text)) << text;
  }
  // Length alone can cause a refusal too: 5000 letters are too many, and so is a run of 300
  // digits, while 200 digits still get a key.
  EXPECT_FALSE(primaryKey(std::string(5000, 'a')));
  EXPECT_FALSE(primaryKey(std::string(300, '7')));
  EXPECT_TRUE(primaryKey(std::string(200, '7')));
  // The empty text has an empty key rather than none: nullopt would not equal "".
  EXPECT_EQ(primaryKey(""), "");
}

}  // namespace
}  // namespace vx::text

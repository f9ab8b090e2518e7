/*
 * Pins down trimming, UTF-8 repair and number conversion at their edges. Most checks compare a
 * literal input with a literal result; the UTF-8 test instead builds random byte strings and takes
 * ICU's conversion as the reference. The generator has a fixed seed, so a failing round comes back
 * on the next run.
 */
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cmath>
#include <limits>
#include <random>

#include "TextKit/Text.h"

namespace vx::text {
namespace {

TEST(Trim, SpaceSeparatorsAndTabsButNotLineEnds) {
  EXPECT_EQ(trim(" \t\u00A0\u3000 a b \u2003\t"), "a b");
  EXPECT_EQ(trim("\na\n"), "\na\n");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
  // The explicit length keeps both NUL bytes in the view; they are not blanks and stay.
  EXPECT_EQ(trim(std::string_view("\0a\0", 3)), std::string_view("\0a\0", 3));
  EXPECT_EQ(trimWhitespaceAndNewlines("\r\n\t a b\u2028\u0085\u2029\v\f "), "a b");
  // A byte that is not valid UTF-8 ends the trimming, so the spaces inside it are kept.
  EXPECT_EQ(trimWhitespaceAndNewlines("\xFF a \xFF"), "\xFF a \xFF");
}

TEST(UTF8, OneReplacementPerMaximalIllFormedSubpart) {
  // Each case against ICU's own conversion with substitution.
  std::mt19937 random(9);
  // Whole characters of one to four bytes, cut-off sequences, lone continuation bytes, an overlong
  // form, a surrogate, a value above U+10FFFF and bytes that never occur in UTF-8. Joining can
  // also complete a sequence: E2 82 followed by 80 is U+2080.
  const std::string pieces[] = {
      "a",    "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82", "\xF0\x9F", "\x80",
      "\xBF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xF8\x88"};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    int length = static_cast<int>(random() % 6);
    for (int k = 0; k < length; ++k) s += pieces[random() % std::size(pieces)];
    // One UTF-8 byte gives at most one UTF-16 unit, so this size leaves room for the terminator.
    std::u16string units(s.size() + 1, u'\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &n, s.data(), static_cast<int32_t>(s.size()),
                         0xFFFD, nullptr, &status);
    // One UTF-16 unit takes at most three bytes in UTF-8.
    std::string expected(s.size() * 3 + 1, '\0');
    int32_t m = 0;
    u_strToUTF8(expected.data(), static_cast<int32_t>(expected.size()), &m, units.data(), n, &status);
    expected.resize(static_cast<std::size_t>(m));
    ASSERT_EQ(decodeUTF8(s), expected) << s;
    // Substitution changes a string exactly when something in it is ill-formed, so equality with
    // the input means valid.
    ASSERT_EQ(isValidUTF8(s), expected == s) << s;
  }
  // E2 82 is the start of a real sequence and counts as one subpart; C0 can start none, so C0 and
  // AF below are replaced one by one.
  EXPECT_EQ(decodeUTF8("a\xE2\x82z"), "a\uFFFDz");
  EXPECT_EQ(decodeUTF8("\xC0\xAF"), "\uFFFD\uFFFD");
  std::string out = "x";
  decodeUTF8Append("\xFF", out);
  EXPECT_EQ(out, "x\uFFFD");
}

TEST(Numbers, FormatIsLocaleFreeAndShortest) {
  EXPECT_EQ(formatShortest(0.1), "0.1");
  EXPECT_EQ(formatShortest(1e30), "1e+30");
  EXPECT_EQ(formatShortest(-2.5), "-2.5");
  EXPECT_EQ(formatShortest(123456789.0), "123456789");
  EXPECT_EQ(formatFixed(2.5, 2), "2.50");
  EXPECT_EQ(formatFixed(-0.125, 1), "-0.1");
  // 301 digits before the point, the point and two decimals.
  EXPECT_EQ(formatFixed(1e300, 2).size(), 304u);
}

TEST(Numbers, ParseDecimalTakesOnlyThePlainGrammar) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"12", 12.0},          {"-12.50", -12.5},     {"+3", 3.0},
      {".5", 0.5},           {"5.", 5.0},           {"1e3", 1000.0},
      {"1E-2", 0.01},        {"-0", -0.0},          {"0001.100", 1.1},
      {"", std::nullopt},    {".", std::nullopt},   {"+", std::nullopt},
      {"e5", std::nullopt},  {"1e", std::nullopt},  {"1e+", std::nullopt},
      {" 1", std::nullopt},  {"1 ", std::nullopt},  {"1,5", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
      {"++1", std::nullopt}, {"+-1", std::nullopt}, {"1.2.3", std::nullopt},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(parseDecimal(text), expected) << text;
}

TEST(Numbers, OutOfRangeDecimalsKeepTheirValue) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(parseDecimal("1e-400"), 0.0);
  EXPECT_EQ(parseDecimal("1e999"), inf);
  EXPECT_EQ(parseDecimal("-1e999"), -inf);
  // The exponent itself is too long for a 64-bit integer, yet the text fits the grammar and must
  // not read as none.
  EXPECT_EQ(parseDecimal("1e99999999999999999999"), inf);
  EXPECT_EQ(parseDecimal("1e-99999999999999999999"), 0.0);
  EXPECT_EQ(parseDecimal("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_EQ(parseDecimal("-0." + std::string(400, '0') + "1"), -0.0);
  // The comparison above can't see the sign, since -0.0 == 0.0.
  EXPECT_TRUE(std::signbit(*parseDecimal("-0." + std::string(400, '0') + "1")));
  // The digits stand for 1e-401 and the exponent lifts them to 1e-381, still below the smallest
  // subnormal.
  EXPECT_EQ(parseDecimal("0." + std::string(400, '0') + "1e20"), 0.0);
  EXPECT_EQ(parseDecimal("1" + std::string(400, '0')), inf);
  // Digits and exponent have to be judged together: 1e400 with e-500 is 1e-100, and below 1e-401
  // with e500 is 1e99.
  EXPECT_EQ(parseDecimal("1" + std::string(400, '0') + "e-500"), 1e-100);
  EXPECT_EQ(parseDecimal("0." + std::string(400, '0') + "1e500"), 1e99);
  EXPECT_EQ(parseDecimal("1e-310"), 1e-310);  // subnormal, still in range
  EXPECT_EQ(parseDecimal("0.0e999999"), 0.0);
}

TEST(Numbers, ParseInteger) {
  // The lowest value has a magnitude one above the highest, so reading the digits as positive and
  // negating them would lose it. One past the top is none, not clamped, and U+0661, a digit
  // outside ASCII, is refused.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"0", 0},
      {"-42", -42},
      {"+7", 7},
      {"0007", 7},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"+-5", std::nullopt},
      {"++5", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"1.0", std::nullopt},
      {"\u0661", std::nullopt},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(parseInteger(text), expected) << text;
}

}  // namespace
}  // namespace vx::text

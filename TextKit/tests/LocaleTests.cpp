/*
 * Checks that the text services give the same results under a locale with a decimal comma as under
 * "C". One function turns formatted numbers, parses, a sorted word list, folding, trimming and a
 * character count into strings; the test runs it once under each locale and compares the two
 * lists. The C locale is shared by the whole process, so a guard object puts the earlier one back
 * when the test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "TextKit/Text.h"

namespace vx::text {
namespace {

// What every text service gives, gathered into one list so two locales can be compared whole.
std::vector<std::string> observations() {
  std::vector<std::string> out;
  out.push_back(formatShortest(1234.5));
  out.push_back(formatShortest(-0.001));
  out.push_back(formatShortest(1e21));
  out.push_back(formatFixed(2.5, 2));
  out.push_back(formatFixed(-1234567.891, 3));
  for (const char* text : {"1.5", "-2.25e3", "1,5", "1.234,5", "0.1"}) {
    std::optional<double> value = parseDecimal(text);
    out.push_back(value ? formatShortest(*value) : "none");
  }
  std::vector<std::string> words = {"b",          "B",     "a",   "A",   "\u00E4", "item 10", "item 2", "Zebra",
                                    "\u00C9cole", "ecole", "1,5", "1.5", "10",     "9",       "_x",     "x"};
  std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return compare(a, b) < 0; });
  out.insert(out.end(), words.begin(), words.end());
  out.push_back(fold("\u00C9COLE Stra\u00DFe \u0130stanbul I"));
  out.push_back(std::string(trim("\u00A0 x \t")));
  out.push_back(std::to_string(characterCount("e\u0301\r\n")));
  return out;
}

class LocaleRestorer {
 public:
  // A null name only asks for the current locale. The answer is copied because a later setlocale
  // may overwrite its buffer.
  LocaleRestorer() : saved_(std::setlocale(LC_ALL, nullptr)) {}
  ~LocaleRestorer() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST(Locale, DecimalCommaLocaleChangesNothing) {
  LocaleRestorer restore;
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  std::vector<std::string> plain = observations();
  // Indexes follow the order of the pushes: three shortest forms, two fixed ones, then the parses,
  // so 7 is the third parse.
  EXPECT_EQ(plain[0], "1234.5");
  EXPECT_EQ(plain[3], "2.50");
  EXPECT_EQ(plain[7], "none");  // "1,5"
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/setup.sh test generates it)";
  }
  // Without a comma here the comparison below would pass without having tested anything.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  ASSERT_STREQ(buffer, "1,5") << "the locale should write a decimal comma";
  EXPECT_EQ(observations(), plain);
}

}  // namespace
}  // namespace vx::text

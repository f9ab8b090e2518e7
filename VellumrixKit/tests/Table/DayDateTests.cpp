/*
 * Pins down DayDate's calendar arithmetic: which dates are valid, how they map to Julian day
 * numbers and back, and how they are parsed, printed, ordered and numbered for spreadsheets. The
 * Gregorian leap-year rule holds throughout, even for years long before that calendar. Conversion
 * from a day number also yields dates outside the valid years 1 to 9999, so validity is a separate
 * question.
 */
#include <gtest/gtest.h>

#include "VellumrixKit/Table/DayDate.h"

namespace vx {
namespace {

TEST(DayDate, Validity) {
  EXPECT_TRUE((DayDate{2024, 2, 29}.isValid()));
  EXPECT_FALSE((DayDate{2023, 2, 29}.isValid()));
  EXPECT_TRUE((DayDate{2000, 2, 29}.isValid()));
  EXPECT_FALSE((DayDate{1900, 2, 29}.isValid()));
  EXPECT_TRUE((DayDate{1, 1, 1}.isValid()));
  EXPECT_TRUE((DayDate{9999, 12, 31}.isValid()));
  EXPECT_FALSE((DayDate{0, 12, 31}.isValid()));
  EXPECT_FALSE((DayDate{10000, 1, 1}.isValid()));
  EXPECT_FALSE((DayDate{2024, 4, 31}.isValid()));
  EXPECT_FALSE((DayDate{2024, 13, 1}.isValid()));
  EXPECT_FALSE((DayDate{2024, 0, 1}.isValid()));
  EXPECT_FALSE((DayDate{2024, 1, 0}.isValid()));
}

TEST(DayDate, JulianDaysAtTheEdges) {
  EXPECT_EQ((DayDate{1, 1, 1}.julianDay()), 1'721'426);
  EXPECT_EQ((DayDate{1, 12, 31}.julianDay()), 1'721'790);
  EXPECT_EQ((DayDate{9999, 1, 1}.julianDay()), 5'373'120);
  EXPECT_EQ((DayDate{9999, 12, 31}.julianDay()), 5'373'484);
  EXPECT_EQ((DayDate{1970, 1, 1}.julianDay()), 2'440'588);
  EXPECT_EQ((DayDate{1899, 12, 30}.julianDay()), 2'415'019);
  EXPECT_EQ(DayDate::fromJulianDay(1'721'426), (DayDate{1, 1, 1}));
  EXPECT_EQ(DayDate::fromJulianDay(5'373'484), (DayDate{9999, 12, 31}));
  // The day before the first valid date still converts, to year 0; only isValid turns it down.
  EXPECT_EQ(DayDate::fromJulianDay(1'721'425), (DayDate{0, 12, 31}));
  EXPECT_FALSE(DayDate::fromJulianDay(1'721'425).isValid());
  EXPECT_EQ(DayDate::fromJulianDay(0), (DayDate{-4713, 11, 24}));
}

TEST(DayDate, NegativeJulianDays) {
  struct Case {
    std::int64_t julianDay;
    DayDate date;
  };
  // Year -4800 is divisible by 400 and so has a 29 February, which puts days -32,045 and -32,044
  // on either side of that month's end.
  for (auto c : std::vector<Case>{{0, {-4713, 11, 24}},
                                  {7, {-4713, 12, 1}},
                                  {-1, {-4713, 11, 23}},
                                  {-32'044, {-4800, 3, 1}},
                                  {-32'045, {-4800, 2, 29}},
                                  {-1'000'000, {-7451, 12, 28}}}) {
    EXPECT_EQ(DayDate::fromJulianDay(c.julianDay), c.date) << c.julianDay;
  }
}

TEST(DayDate, JulianDayRoundTripsForEveryValidDate) {
  // Moves on only at valid dates, so a date wrongly skipped or accepted shows up as a mismatch at
  // once, and ASSERT stops there.
  std::int64_t expected = 1'721'426;
  for (std::int64_t year = 1; year <= 9999; ++year) {
    for (std::int64_t month = 1; month <= 12; ++month) {
      for (std::int64_t day = 1; day <= 31; ++day) {
        DayDate date{year, month, day};
        if (!date.isValid()) continue;
        ASSERT_EQ(date.julianDay(), expected) << date.isoText();
        ASSERT_EQ(DayDate::fromJulianDay(expected), date);
        ++expected;
      }
    }
  }
}

TEST(DayDate, ParsesYYYYMMDD) {
  // "2024+1+1" fits the 4+2+2 fields as 2024, +1 and +1, while minus signs make the month and day
  // negative. A no-break space is trimmed at the end, a newline is not. The explicit length of 8
  // keeps the trailing NUL in the string.
  const std::pair<std::string, std::optional<DayDate>> cases[] = {
      {"20240229", DayDate{2024, 2, 29}},
      {" \t19991231\u00A0 ", DayDate{1999, 12, 31}},
      {"2024+1+1", DayDate{2024, 1, 1}},
      {"20230229", std::nullopt},
      {"2024021", std::nullopt},
      {"2024-2-1", std::nullopt},
      {"        ", std::nullopt},
      {"", std::nullopt},
      {"2024022\u0661", std::nullopt},
      {"20240229\n", std::nullopt},
      {std::string("2024022\0", 8), std::nullopt},
      {"00000101", std::nullopt},
      {"99991231", DayDate{9999, 12, 31}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(DayDate::fromYYYYMMDD(text), expected) << text;
}

TEST(DayDate, TextsOrderAndSpreadsheetDays) {
  EXPECT_EQ((DayDate{2024, 3, 7}.isoText()), "2024-03-07");
  EXPECT_EQ((DayDate{7, 3, 7}.isoText()), "0007-03-07");
  EXPECT_LT((DayDate{2024, 1, 31}), (DayDate{2024, 2, 1}));
  EXPECT_LT((DayDate{2023, 12, 31}), (DayDate{2024, 1, 1}));
  EXPECT_EQ((DayDate{1900, 2, 28}.spreadsheetSerial()), std::nullopt);
  // Serials count from 1899-12-30: day 2,415,080 less 2,415,019 is 61.
  EXPECT_EQ((DayDate{1900, 3, 1}.spreadsheetSerial()), 61);
  EXPECT_EQ((DayDate{2024, 1, 1}.spreadsheetSerial()), 45292);
  EXPECT_EQ(std::hash<DayDate>()(DayDate{2024, 1, 1}), std::hash<DayDate>()(DayDate{2024, 1, 1}));
}

}  // namespace
}  // namespace vx

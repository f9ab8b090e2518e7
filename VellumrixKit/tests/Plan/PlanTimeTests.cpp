/*
 * Checks how the date and time texts of a project file become a PlanTime, a day plus minutes since
 * midnight, and how such times are ordered, hashed and turned into cells. The strict whole-number
 * parser is tested here too.
 */
#include <gtest/gtest.h>

#include "VellumrixKit/Plan/PlanTime.h"

namespace vx {
namespace {

struct TimeCase {
  const char* text;
  std::optional<PlanTime> expected;
};

PlanTime at(std::int64_t y, std::int64_t m, std::int64_t d, std::int64_t minutes) {
  return {DayDate{y, m, d}, minutes};
}

TEST(PlanTime, ReadsProjectDateTimes) {
  // 24:00 becomes midnight of the next day, which is refused after 9999-12-31. Seconds and a zone
  // offset are dropped, not applied. An hour without minutes counts as no time at all, so "T08:"
  // gives 0, while "T08::30" skips the empty piece and gives 8 × 60 + 30 = 510.
  const TimeCase cases[] = {
      {"2024-03-05", at(2024, 3, 5, 0)},
      {"2024-03-05T24:00:00", at(2024, 3, 6, 0)},
      {"2024-12-31T24:00", at(2025, 1, 1, 0)},
      {"2024-03-05T24:30", std::nullopt},
      {"2024-03-05T7:60", std::nullopt},
      {"2024-03-05T8:05", at(2024, 3, 5, 485)},
      {" \t2024-03-05T08:15:59 ", at(2024, 3, 5, 495)},
      {"2024-02-30T08:00", std::nullopt},
      {"20240305", std::nullopt},
      {"2024-03-05T08", at(2024, 3, 5, 0)},
      {"2024-03-05T08:", at(2024, 3, 5, 0)},
      {"2024-03-05T08::30", at(2024, 3, 5, 510)},
      {"2024-03-05T08:00:00+01:00", at(2024, 3, 5, 480)},
      {"2024-03-05T-1:00", std::nullopt},
      {"2024-03-05Tab:00", std::nullopt},
      {"2024-03-05T08:5x", std::nullopt},
      {"9999-12-31T24:00", std::nullopt},
      {"2024-03-0", std::nullopt},
      {"", std::nullopt},
      {"2024-03-05\xC2\xA0T08:00", at(2024, 3, 5, 480)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlanTime::fromProjectText(c.text), c.expected) << c.text;
  }
}

TEST(PlanTime, OrdersByMinuteNumberAndConvertsToCell) {
  PlanTime morning = at(2024, 3, 5, 480);
  PlanTime lateDayBefore = at(2024, 3, 4, 1439);
  // The day weighs more than the minutes: 1439 on the day before still comes first.
  EXPECT_LT(lateDayBefore, morning);
  EXPECT_EQ(morning.absoluteMinutes(), (DayDate{2024, 3, 5}.julianDay() * 1440 + 480));
  // Cells count milliseconds, hence 480 × 60000.
  EXPECT_EQ(morning.cellValue(), CellValue::ofDateTime(DayDate{2024, 3, 5}, 480 * 60000));
  EXPECT_EQ(morning.cellValue().text(), "2024-03-05 08:00:00");
  EXPECT_NE(morning, at(2024, 3, 5, 481));
  EXPECT_EQ(std::hash<PlanTime>{}(morning), std::hash<PlanTime>{}(at(2024, 3, 5, 480)));
}

TEST(PlanTime, WholeNumbersTakeOneSignAndDigitsOnly) {
  EXPECT_EQ(parseWholeNumber("+5"), 5);
  EXPECT_EQ(parseWholeNumber("-0"), 0);
  // The lowest value has no positive counterpart in 64 bits, so negating a parsed
  // 9223372036854775808 would not do.
  EXPECT_EQ(parseWholeNumber("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parseWholeNumber("+-5"), std::nullopt);
  EXPECT_EQ(parseWholeNumber(" 5"), std::nullopt);
  EXPECT_EQ(parseWholeNumber("5.0"), std::nullopt);
  EXPECT_EQ(parseWholeNumber("-"), std::nullopt);
  EXPECT_EQ(parseWholeNumber("9223372036854775808"), std::nullopt);
}

}  // namespace
}  // namespace vx

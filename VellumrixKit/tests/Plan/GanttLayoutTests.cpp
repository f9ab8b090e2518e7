#include <gtest/gtest.h>

#include "VellumrixKit/Plan/GanttLayout.h"

namespace vx {
namespace {

ProjectPlan planFrom(std::optional<DayDate> start, std::optional<DayDate> finish) {
  auto time = [](std::optional<DayDate> d) { return d ? std::optional<PlanTime>(PlanTime{*d, 0}) : std::nullopt; };
  return ProjectPlan("p", {}, 480, time(start), time(finish));
}

TEST(GanttLayout, PrintDayWidthFitsThePlanBetweenThreeAndTwentySixPoints) {
  struct Case {
    std::optional<DayDate> start, finish;
    std::int64_t span;
    double dayWidth;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 17, 26},                // 0 to 14
      {DayDate{2024, 1, 1}, std::nullopt, 17, 26},         // start + 14
      {DayDate{2024, 1, 1}, DayDate{2024, 1, 1}, 7, 26},   // at least a week
      {DayDate{2024, 1, 10}, DayDate{2024, 1, 1}, 7, 26},  // finish before start
      {DayDate{2024, 1, 1}, DayDate{2026, 9, 27}, 1003, 12000.0 / 1003},
      {DayDate{2000, 1, 1}, DayDate{2020, 1, 1}, 7308, 3},  // 1.64 raised to 3
      {std::nullopt, DayDate{2024, 1, 1}, DayDate{2024, 1, 1}.julianDay() + 3, 3},
  };
  for (const auto& c : cases) {
    auto scale = GanttView::printDayWidth(planFrom(c.start, c.finish));
    EXPECT_EQ(scale.span, c.span);
    EXPECT_DOUBLE_EQ(scale.dayWidth, c.dayWidth) << c.span;
  }
}

TEST(GanttLayout, PageRangesOfTwoHundredTasks) {
  using R = std::vector<GanttView::TaskRange>;
  EXPECT_EQ(GanttView::pageRanges(0), (R{{0, 0}}));
  EXPECT_EQ(GanttView::pageRanges(-3), (R{{0, 0}}));
  EXPECT_EQ(GanttView::pageRanges(1), (R{{0, 1}}));
  EXPECT_EQ(GanttView::pageRanges(200), (R{{0, 200}}));
  EXPECT_EQ(GanttView::pageRanges(201), (R{{0, 200}, {200, 201}}));
  EXPECT_EQ(GanttView::pageRanges(450), (R{{0, 200}, {200, 400}, {400, 450}}));
}

}  // namespace
}  // namespace vx

/*
 * Checks the arithmetic that turns plan dates into a Gantt chart: which days it covers, how wide a
 * day is drawn, which columns carry a label, and where bars, names and rows fall. The helpers
 * build a ProjectPlan from bare dates, chartGeometry turns it into a ChartGeometry, and the tests
 * ask that for labels, marks and bars. Days are whole Julian day numbers, while columns count from
 * 0 at firstDay, so column v stands for day firstDay + v. Print widths, row selection and page
 * ranges come from separate functions that need no geometry.
 */
#include <gtest/gtest.h>

#include <functional>

#include "VellumrixKit/Plan/GanttLayout.h"

namespace vx {
namespace {

using GanttView::BarKind;
using GanttView::ScaleMode;
using GanttView::TaskBar;

// A missing day stays missing, so a test can pass planFrom an absent start or finish without a
// branch of its own.
std::optional<PlanTime> at(std::optional<DayDate> d, std::int64_t minutes = 0) {
  return d ? std::optional<PlanTime>(PlanTime{*d, minutes}) : std::nullopt;
}

ProjectPlan planFrom(std::optional<DayDate> start, std::optional<DayDate> finish, std::vector<PlanTask> tasks = {}) {
  return ProjectPlan("p", std::move(tasks), 480, at(start), at(finish));
}

DayDate plusDays(DayDate d, std::int64_t days) { return DayDate::fromJulianDay(d.julianDay() + days); }

// `more` runs after the dates are set, so it can also change them. An empty function is skipped,
// since calling one would throw std::bad_function_call.
PlanTask task(std::optional<PlanTime> start, std::optional<PlanTime> finish,
              const std::function<void(PlanTask&)>& more = {}) {
  PlanTask t;
  t.start = start;
  t.finish = finish;
  if (more) more(t);
  return t;
}

TEST(GanttLayout, ScreenGeometryOfPlansShortAndLong) {
  const DayDate s{2024, 3, 4};
  struct Case {
    const char* what;
    std::int64_t daysApart;
    std::int64_t span;
    double dayWidth;
    ScaleMode scale;
  };
  // The chart runs from one day before the start to two past the finish, which gives daysApart + 3
  // columns, held between 7 and 3650. The day width is 26 or 16000 / span, whichever is less: 603
  // × 26 = 15678 still fits, while 2545 columns get about 6.287 points each. One column more gives
  // about 6.284, and there the scale turns monthly.
  const Case cases[] = {
      {"3-day plan gets a week", 2, 7, 26, ScaleMode::weekly},
      {"short enough for 26 points", 600, 603, 26, ScaleMode::weekly},
      {"last weekly span", 2542, 2545, 16000.0 / 2545, ScaleMode::weekly},
      {"first monthly span", 2543, 2546, 16000.0 / 2546, ScaleMode::monthly},
      {"cut to ten years", 9000, 3650, 16000.0 / 3650, ScaleMode::monthly},
      {"finish before start", -40, 7, 26, ScaleMode::weekly},
  };
  for (const auto& c : cases) {
    auto g = GanttView::chartGeometry(planFrom(s, plusDays(s, c.daysApart)), 26, false);
    EXPECT_EQ(g.firstDay, s.julianDay() - 1) << c.what;
    // lastDay keeps the plan's own end even where the span was raised or cut. With -40 it lies
    // before firstDay, although the span is 7.
    EXPECT_EQ(g.lastDay, s.julianDay() + c.daysApart + 2) << c.what;
    EXPECT_EQ(g.span, c.span) << c.what;
    EXPECT_DOUBLE_EQ(g.dayWidth, c.dayWidth) << c.what;
    EXPECT_EQ(g.scale, c.scale) << c.what;
    EXPECT_DOUBLE_EQ(g.chartSize().width, c.dayWidth * static_cast<double>(c.span)) << c.what;
  }
  EXPECT_DOUBLE_EQ(GanttView::chartGeometry(planFrom(s, plusDays(s, 2)), 26, false).chartSize().width, 182);
  EXPECT_NEAR(16000.0 / 3650, 4.3836, 1e-4);
}

TEST(GanttLayout, PrintGeometryTakesTheDayWidthAsGiven) {
  const DayDate s{2000, 1, 3};
  auto plan = planFrom(s, plusDays(s, 9000));
  // Days 9000 apart make a print span of 9003, and 12000 / 9003 is about 1.33, which printDayWidth
  // raises to 3. The geometry still cuts the chart to 3650 columns, hence 3 × 3650 = 10950.
  auto g = GanttView::chartGeometry(plan, GanttView::printDayWidth(plan).dayWidth, true);
  EXPECT_EQ(g.dayWidth, 3);
  EXPECT_EQ(g.chartSize(), (GanttView::ChartSize{10950, 3650}));
  EXPECT_EQ(g.scale, ScaleMode::monthly);
}

TEST(GanttLayout, DaysFallBackOnTheTasksThenOnDayZero) {
  std::vector<PlanTask> tasks{task(PlanTime{{2024, 5, 6}, 600}, std::nullopt),
                              task(PlanTime{{2024, 5, 6}, 480}, PlanTime{{2024, 5, 20}, 0}),
                              task(std::nullopt, PlanTime{{2024, 6, 3}, 0})};
  auto jd = [](std::int64_t y, std::int64_t m, std::int64_t d) { return DayDate{y, m, d}.julianDay(); };
  // The earliest task start, 6 May, less one day; the task without a start is passed over. The
  // latest finish, 3 June, plus two days gives 5 June below.
  EXPECT_EQ(GanttView::firstDay(std::nullopt, tasks), jd(2024, 5, 5));
  EXPECT_EQ(GanttView::lastDay(std::nullopt, tasks, 0), jd(2024, 6, 5));
  // A given date is used alone, though the tasks lie months later: 2 January gives 1 January here
  // and 4 January below.
  EXPECT_EQ(GanttView::firstDay(at(DayDate{2024, 1, 2}), tasks), jd(2024, 1, 1));
  EXPECT_EQ(GanttView::lastDay(at(DayDate{2024, 1, 2}), tasks, 0), jd(2024, 1, 4));
  EXPECT_EQ(GanttView::firstDay(std::nullopt, {}), -1);
  // With neither a date nor tasks the end is counted from the first day, the third argument: -1 +
  // 16 = 15.
  EXPECT_EQ(GanttView::lastDay(std::nullopt, {}, -1), 15);
}

TEST(GanttLayout, DatelessPlanCoversDayMinusOneToFourteen) {
  auto g = GanttView::chartGeometry(planFrom(std::nullopt, std::nullopt, {PlanTask{}}), 26, false);
  EXPECT_EQ(g.firstDay, -1);
  // lastDay is exclusive: days -1 to 14 make 16 columns.
  EXPECT_EQ(g.lastDay, 15);
  EXPECT_EQ(g.span, 16);
  EXPECT_EQ(g.scale, ScaleMode::weekly);
  std::vector<std::int64_t> weekend;
  std::vector<std::string> labels;
  std::vector<double> labelled;
  for (std::int64_t v = 0; v < g.span; ++v) {
    // Index 0 is a Monday, so 5 and 6 are Saturday and Sunday.
    auto r = GanttView::weekdayIndex(g.firstDay + v);
    if (r == 5 || r == 6) weekend.push_back(g.firstDay + v);
    if (g.isMarked(v)) {
      labels.push_back(g.label(v));
      labelled.push_back(static_cast<double>(v) * g.dayWidth);
    }
  }
  EXPECT_EQ(weekend, (std::vector<std::int64_t>{5, 6, 12, 13}));
  EXPECT_EQ(labels, (std::vector<std::string>{"11-24", "12-01", "12-08"}));
  // The Mondays are days 0, 7 and 14. They sit in columns 1, 8 and 15 because column 0 is day -1.
  EXPECT_EQ(labelled, (std::vector<double>{26, 8 * 26, 15 * 26}));
  // A negative day gives a negative index, not 6, which is why day -1 is absent from the weekend
  // list above.
  EXPECT_EQ(GanttView::weekdayIndex(-1), -1);
  EXPECT_FALSE(g.bar(PlanTask{}));
}

// The marked days of a whole chart other than its Mondays, as labels.
std::vector<std::string> markedNonMondays(const GanttView::ChartGeometry& g) {
  std::vector<std::string> out;
  for (std::int64_t v = 0; v < g.span; ++v) {
    bool monday = GanttView::weekdayIndex(g.firstDay + v) == 0;
    if (monday) {
      EXPECT_TRUE(g.isMarked(v)) << g.label(v);
    } else if (g.isMarked(v)) {
      out.push_back(g.label(v));
    }
  }
  return out;
}

TEST(GanttLayout, WeeklyScaleMarksMondaysAndLoneThursdaysAndFridays) {
  using L = std::vector<std::string>;
  // First column Thursday 02-29, then firsts of months on Friday 03-01 and Thursday 08-01;
  // 05-01 (Wednesday), 06-01 (Saturday), 09-01 (Sunday) and 10-01 (Tuesday) stay bare.
  auto g = GanttView::chartGeometry(planFrom(DayDate{2024, 3, 1}, DayDate{2024, 10, 20}), 26, false);
  ASSERT_EQ(g.scale, ScaleMode::weekly);
  // 04-01 and 07-01 are Mondays in 2024, so the helper checks them and they are absent here. A
  // Thursday is three days past a Monday and a Friday three days before the next; the bare
  // weekdays lie closer to one.
  EXPECT_EQ(markedNonMondays(g), (L{"02-29", "03-01", "08-01"}));
  // First column a Friday, then a Wednesday.
  auto chart = [](DayDate start, DayDate finish) {
    return GanttView::chartGeometry(planFrom(start, finish), 26, false);
  };
  // The start is the second, so column 0 is Friday 11-01. It is both the first column and the
  // first of a month, yet has one mark.
  EXPECT_EQ(markedNonMondays(chart({2024, 11, 2}, {2024, 11, 20})), (L{"11-01"}));
  // Here column 0 is Wednesday 02-28, which stays bare.
  EXPECT_EQ(markedNonMondays(chart({2024, 2, 29}, {2024, 3, 20})), (L{"03-01"}));
}

TEST(GanttLayout, MonthlyScaleMarksFirstsOfMonths) {
  auto g = GanttView::chartGeometry(planFrom(DayDate{2024, 3, 15}, DayDate{2033, 1, 1}), 26, false);
  ASSERT_EQ(g.scale, ScaleMode::monthly);
  std::vector<std::string> labels;
  for (std::int64_t v = 0; v < g.span; ++v) {
    if (g.isMarked(v)) labels.push_back(g.label(v));
  }
  // Column 0 is 14 March. Being the first column earns no mark on the monthly scale.
  EXPECT_FALSE(g.isMarked(0));
  // Nine firsts from April 2024 on, 96 in the years 2025 to 2032 and one in January 2033 make 106.
  // The span of 3217 days is under the limit of 3650, so none is cut off.
  ASSERT_EQ(labels.size(), 106u);
  EXPECT_EQ(labels.front(), "2024-04");
  EXPECT_EQ(labels.back(), "2033-01");  // L is two days past the finish
}

TEST(GanttLayout, BarsStandWhereTheirTimesFall) {
  auto g = GanttView::chartGeometry(planFrom(DayDate{2024, 3, 4}, DayDate{2024, 3, 29}), 26, false);
  const PlanTime monday{{2024, 3, 4}, 0};
  const PlanTime mondayAt8{{2024, 3, 4}, 480};
  const PlanTime friday{{2024, 3, 8}, 1020};
  EXPECT_DOUBLE_EQ(g.xPosition(monday), 26);  // one day in: the chart begins the day before
  EXPECT_DOUBLE_EQ(g.xPosition(mondayAt8), 26 + 26.0 / 3);
  // Five whole days after 3 March plus 1020 of 1440 minutes: 130 + 18.42, about 148.42 points.
  double fridayX = 26 * 5 + 1020.0 / 1440 * 26;
  struct Case {
    const char* what;
    PlanTask task;
    std::optional<TaskBar> bar;
  };
  auto milestone = [](PlanTask& t) { t.isMilestone = true; };
  auto minutes = [](std::int64_t m) { return [m](PlanTask& t) { t.durationMinutes = m; }; };
  auto summary = [](PlanTask& t) { t.isSummary = true; };
  // A plain bar reaches at least 2 points past its start, so equal or reversed times still show. A
  // duration of zero makes a milestone without the flag, and a milestone keeps both of its ends.
  // Without a start or a finish there is no bar.
  const Case cases[] = {
      {"plain", task(mondayAt8, friday), TaskBar{BarKind::bar, 26 + 26.0 / 3, fridayX}},
      {"same instant", task(friday, friday), TaskBar{BarKind::bar, fridayX, fridayX + 2}},
      {"reversed", task(friday, monday), TaskBar{BarKind::bar, fridayX, fridayX + 2}},
      {"milestone days long", task(monday, friday, milestone), TaskBar{BarKind::milestone, 26, fridayX}},
      {"zero minutes", task(monday, friday, minutes(0)), TaskBar{BarKind::milestone, 26, fridayX}},
      {"some minutes", task(monday, friday, minutes(60)), TaskBar{BarKind::bar, 26, fridayX}},
      {"summary", task(monday, friday, summary), TaskBar{BarKind::summary, 26, fridayX}},
      {"no finish", task(monday, std::nullopt), std::nullopt},
      {"no start", task(std::nullopt, friday), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(g.bar(c.task), c.bar) << c.what;
}

TEST(GanttLayout, NameIndentByOutlineLevel) {
  // 10 points plus 14 for each level past the first, with lower levels treated as level 1. Level
  // 100 gives 10 + 14 × 99 = 1396.
  const std::pair<std::int64_t, double> cases[] = {{-2, 10}, {0, 10}, {1, 10}, {2, 24}, {3, 38}, {100, 1396}};
  for (auto [level, indent] : cases) EXPECT_EQ(GanttView::nameIndent(level), indent) << level;
}

TEST(GanttLayout, SelectRowWithinItsBlock) {
  struct Case {
    double y;
    std::optional<std::int64_t> row;
  };
  // The block holds rows 100 to 199. y / 26 is rounded down and added to 100, so 2599 gives row
  // 199 and 2600 is past the end. -0.5 has to be refused before truncation, which would turn it
  // into the first row, and 1e300 before conversion, as it fits no 64-bit integer.
  const Case cases[] = {{0, 100},
                        {25.9, 100},
                        {26, 101},
                        {26 * 99 + 25, 199},
                        {26 * 100, std::nullopt},
                        {-0.5, std::nullopt},
                        {1e300, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(GanttView::selectRow(c.y, 26, 100, 200), c.row) << c.y;
  // 30 / 26 points to a second row, but the block has only one.
  EXPECT_EQ(GanttView::selectRow(30, 26, 0, 1), std::nullopt);  // below a short last block
}

TEST(GanttLayout, RowAccessibilityValue) {
  auto t = task(PlanTime{{2024, 3, 4}, 480}, PlanTime{{2024, 3, 8}, 1020}, [](PlanTask& t) { t.percentComplete = 40; });
  EXPECT_EQ(GanttView::rowAccessibilityValue(t), "2024-03-04 – 2024-03-08, 40%");
  t.finish.reset();
  // The dash stands only between two dates. The comma stays even when no date comes before it, as
  // the last case shows.
  EXPECT_EQ(GanttView::rowAccessibilityValue(t), "2024-03-04, 40%");
  t.start.reset();
  EXPECT_EQ(GanttView::rowAccessibilityValue(t), ", 40%");
}

TEST(GanttLayout, PrintDayWidthFitsThePlanBetweenThreeAndTwentySixPoints) {
  struct Case {
    std::optional<DayDate> start, finish;
    std::int64_t span;
    double dayWidth;
  };
  // The print span is finish - start + 3, at least 7, and is not cut at 3650 as on screen. A
  // missing start counts as day 0 and a missing finish as start + 14. The width is 12000 / span
  // held between 3 and 26, so 1003 days get about 11.96 points.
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
  // Ranges are half-open, first to end. A count of zero or less still gives one empty range, so a
  // plan without tasks has a page too.
  EXPECT_EQ(GanttView::pageRanges(0), (R{{0, 0}}));
  EXPECT_EQ(GanttView::pageRanges(-3), (R{{0, 0}}));
  EXPECT_EQ(GanttView::pageRanges(1), (R{{0, 1}}));
  EXPECT_EQ(GanttView::pageRanges(200), (R{{0, 200}}));
  EXPECT_EQ(GanttView::pageRanges(201), (R{{0, 200}, {200, 201}}));
  EXPECT_EQ(GanttView::pageRanges(450), (R{{0, 200}, {200, 400}, {400, 450}}));
}

}  // namespace
}  // namespace vx

/*
 * Checks the plan as a table: tasks are its rows, and eleven fixed columns are worked out from
 * task fields when a cell is asked for. The constructor settles the minutes per day and the plan's
 * dates, and setTasks rebuilds the map from UID to ID that the predecessor column needs. Progress,
 * duration text, column names and task equality have tests of their own.
 */
#include <gtest/gtest.h>

#include "VellumrixKit/Plan/ProjectPlan.h"

namespace vx {
namespace {

PlanTask task(std::int64_t uid, std::int64_t id, std::string name = "") {
  PlanTask t;
  t.uid = uid;
  t.id = id;
  t.name = std::move(name);
  return t;
}

PlanTime at(std::int64_t y, std::int64_t m, std::int64_t d, std::int64_t minutes) {
  return {DayDate{y, m, d}, minutes};
}

TEST(ProjectPlan, ClampsMinutesPerDayAndFallsBackToTaskDates) {
  // Durations in days are divided by this number, so it is held between 1 and 1440 and cannot be
  // zero.
  EXPECT_EQ(ProjectPlan("p", {}, 0, std::nullopt, std::nullopt).minutesPerDay, 1);
  EXPECT_EQ(ProjectPlan("p", {}, 2000, std::nullopt, std::nullopt).minutesPerDay, 1440);

  ProjectPlan undated("p", {task(1, 1), task(2, 2)}, 480, std::nullopt, std::nullopt);
  EXPECT_EQ(undated.start, std::nullopt);
  EXPECT_EQ(undated.finish, std::nullopt);

  PlanTask a = task(1, 1), b = task(2, 2), c = task(3, 3);
  a.start = at(2024, 3, 5, 600);
  a.finish = at(2024, 3, 9, 0);
  b.start = at(2024, 3, 4, 1439);
  c.finish = at(2024, 3, 9, 1);
  ProjectPlan dated("p", {a, b, c}, 480, std::nullopt, std::nullopt);
  // The earliest start and the latest finish are sought separately, so they may come from
  // different tasks. Here b has no finish and c no start, yet they supply the two dates.
  EXPECT_EQ(dated.start, at(2024, 3, 4, 1439));
  EXPECT_EQ(dated.finish, at(2024, 3, 9, 1));
  ProjectPlan given("p", {a, b, c}, 480, at(2020, 1, 1, 0), at(2030, 1, 1, 0));
  EXPECT_EQ(given.start, at(2020, 1, 1, 0));
  EXPECT_EQ(given.finish, at(2030, 1, 1, 0));
  EXPECT_EQ(given.unreadableTasks, 0);
  EXPECT_EQ(given.cutShortAtLine, std::nullopt);
}

TEST(ProjectPlan, MapsUIDsToTheFirstTaskAndRebuildsOnNewTasks) {
  ProjectPlan plan("p", {task(7, 1), task(7, 2), task(8, 3)}, 480, std::nullopt, std::nullopt);
  // When two tasks share a UID the first one counts. After setTasks the task with ID 2 is the
  // first, so the map may not keep the old answer.
  EXPECT_EQ(plan.idByUID().at(7), 1);
  plan.setTasks({task(7, 2), task(8, 3)});
  EXPECT_EQ(plan.idByUID().at(7), 2);
  EXPECT_EQ(plan.rowCount(), 2);
}

TEST(ProjectPlan, CellsOfEveryColumn) {
  PlanTask full = task(10, 4, "Pack");
  full.outlineNumber = "1.2";
  full.outlineLevel = 2;
  full.start = at(2024, 3, 5, 480);
  full.finish = at(2024, 3, 6, 1020);
  full.durationMinutes = 720;
  full.percentComplete = 40;
  full.predecessors = {{3, "FS"}, {5, "SS"}, {42, "FF"}};
  full.resources = {"Dana", "Van"};
  full.notes = "Line one\nLine two";
  PlanTask empty = task(11, 5);
  ProjectPlan plan("p", {task(3, 3), task(5, 5), full, empty}, 480, std::nullopt, std::nullopt);

  EXPECT_EQ(plan.cell(2, 0), CellValue::ofInteger(4));
  EXPECT_EQ(plan.cell(2, 1), CellValue::ofText("1.2"));
  EXPECT_EQ(plan.cell(2, 2), CellValue::ofText("Pack"));
  // 720 minutes at 480 a day make 1.5 days; the cell holds both the number and its text.
  EXPECT_EQ(plan.cell(2, 3), CellValue::ofNumber(1.5, "1.5"));
  EXPECT_EQ(plan.cell(2, 4), CellValue::ofDateTime(DayDate{2024, 3, 5}, 480 * 60'000));
  EXPECT_EQ(plan.cell(2, 5), CellValue::ofDateTime(DayDate{2024, 3, 6}, 1020 * 60'000));
  EXPECT_EQ(plan.cell(2, 6), CellValue::ofInteger(40));
  // Links are stored by UID but shown by task ID. "FS" is the unwritten default, and UID 42
  // belongs to no task, so a question mark takes its place.
  EXPECT_EQ(plan.cell(2, 7), CellValue::ofText("3, 5SS, ?FF"));
  EXPECT_EQ(plan.cell(2, 8), CellValue::ofText("Dana, Van"));
  EXPECT_EQ(plan.cell(2, 9), CellValue::ofInteger(2));
  EXPECT_EQ(plan.cell(2, 10), CellValue::ofText("Line one\nLine two"));

  // A task that gives nothing: null cells, but its empty name stays a text.
  for (std::int64_t column : {1, 3, 4, 5, 7, 8, 10}) EXPECT_TRUE(plan.cell(3, column).isNull()) << column;
  EXPECT_EQ(plan.cell(3, 2), CellValue::ofText(""));
  EXPECT_EQ(plan.cell(3, 6), CellValue::ofInteger(0));

  // Four tasks and eleven columns: row 4 and column 11 are the first ones outside, and they give a
  // null cell rather than an error.
  for (auto [row, column] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 11}}) {
    EXPECT_TRUE(plan.cell(row, column).isNull()) << row << "," << column;
  }
  CellValue reused = CellValue::ofText("stale");
  // A cell that is used again has to lose its old content even when the new value is null.
  plan.cellInto(3, 1, reused);
  EXPECT_TRUE(reused.isNull());
}

TEST(ProjectPlan, DurationTextKeepsTwoDecimalsAtMost) {
  // The text is rounded to two decimals and then loses its trailing zeros, but only behind the
  // point, so 10 and 120 stay whole. 100 / 480 = 0.2083 gives "0.21". 1.005 lies slightly below
  // its written value in binary and so rounds down to "1".
  const std::pair<double, const char*> cases[] = {{2.5, "2.5"}, {3, "3"},     {0, "0"},        {100.0 / 480, "0.21"},
                                                  {0.5, "0.5"}, {10, "10"},   {0.004, "0"},    {1.005, "1"},
                                                  {120, "120"}, {1.999, "2"}, {-0.25, "-0.25"}};
  for (auto [days, text] : cases) EXPECT_EQ(ProjectPlan::durationText(days), text) << days;

  PlanTask t = task(1, 1);
  t.durationMinutes = 720;
  // The plan's own day length counts: 720 / 1440 = 0.5.
  EXPECT_EQ(ProjectPlan("p", {t}, 1440, std::nullopt, std::nullopt).cell(0, 3), CellValue::ofNumber(0.5, "0.5"));
}

TEST(ProjectPlan, ColumnsAreElevenWithDefaultsForMissingNames) {
  ProjectPlan plan("p", {}, 480, std::nullopt, std::nullopt);
  ASSERT_EQ(plan.columns().size(), 11u);
  EXPECT_EQ(plan.columns()[3], (ColumnInfo{"Duration (days)", ColumnKind::number, ""}));
  EXPECT_EQ(plan.columns()[4].kind, ColumnKind::dateTime);
  EXPECT_EQ(plan.columns()[10], (ColumnInfo{"Notes", ColumnKind::memo, ""}));

  plan.setColumnNames({"Nr.", "PSP"});
  ASSERT_EQ(plan.columns().size(), 11u);
  EXPECT_EQ(plan.columns()[0].name, "Nr.");
  EXPECT_EQ(plan.columns()[1].name, "PSP");
  // Names replace the defaults from the left, and columns without a given name keep theirs.
  // columnNames returns the two names as they were set.
  EXPECT_EQ(plan.columns()[2].name, "Task Name");
  EXPECT_EQ(plan.columnNames().size(), 2u);
}

TEST(ProjectPlan, OverallPercentCompleteWeighsByDuration) {
  auto withProgress = [](std::int64_t uid, std::optional<std::int64_t> minutes, std::int64_t percent,
                         bool summary = false) {
    PlanTask t = task(uid, uid);
    t.durationMinutes = minutes;
    t.percentComplete = percent;
    t.isSummary = summary;
    return t;
  };
  auto overall = [](std::vector<PlanTask> tasks) {
    return ProjectPlan("p", std::move(tasks), 480, std::nullopt, std::nullopt).overallPercentComplete();
  };
  EXPECT_EQ(overall({}), 0);
  // Without any minutes to weigh by, the result is 0, whatever the tasks report.
  EXPECT_EQ(overall({withProgress(1, std::nullopt, 100), withProgress(2, 0, 80)}), 0);
  EXPECT_EQ(overall({withProgress(1, 100, 100), withProgress(2, 300, 0)}), 25);
  // Summary tasks are left out. With its 10000 minutes this one would pull the result down to
  // about 1.
  EXPECT_EQ(overall({withProgress(1, 100, 100), withProgress(2, 300, 0), withProgress(3, 10000, 0, true)}), 25);
  EXPECT_EQ(overall({withProgress(1, 1, 50), withProgress(2, 1, 0)}), 25);
  // 3 × 50 / 8 = 18.75.
  EXPECT_EQ(overall({withProgress(1, 3, 50), withProgress(2, 5, 0)}), 19);  // 18.75 rounds up
}

TEST(ProjectPlan, TasksCompareWithoutTheirOutlineNumber) {
  PlanTask a = task(1, 1, "A");
  PlanTask b = a;
  b.outlineNumber = "1.1";
  EXPECT_EQ(a, b);
  b.predecessors.push_back({2, "SS"});
  EXPECT_NE(a, b);
  // The tasks differ in their predecessors here and still hash alike. Equal hashes therefore do
  // not mean equal tasks, and a lookup still needs ==.
  EXPECT_EQ(std::hash<PlanTask>{}(a), std::hash<PlanTask>{}(b));
}

}  // namespace
}  // namespace vx

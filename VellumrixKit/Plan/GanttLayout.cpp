/*
 * Works out the Gantt chart's geometry from a plan's dates and turns times, days, tasks and clicks
 * into positions, labels, bars and rows. chartGeometry() fixes the first day, span, day width and
 * scale once, and the ChartGeometry methods only read them, so horizontal positions share one
 * origin. Printing has its own width calculation and splits the tasks into pages.
 */
#include "VellumrixKit/Plan/GanttLayout.h"

#include <algorithm>
#include <cmath>

namespace vx::GanttView {
namespace {

template <typename Better>
std::optional<PlanTime> extremeTime(std::span<const PlanTask> tasks, std::optional<PlanTime> PlanTask::*field,
                                    Better better) {
  std::optional<PlanTime> best;
  for (const auto& task : tasks) {
    const auto& time = task.*field;
    // Tasks without the time are skipped. A strict comparison keeps the first of equal times;
    // std::less finds the earliest, std::greater the latest.
    if (time && (!best || better(*time, *best))) best = time;
  }
  return best;
}

}  // namespace

std::int64_t firstDay(const std::optional<PlanTime>& planStart, std::span<const PlanTask> tasks) {
  auto start = planStart ? planStart : extremeTime(tasks, &PlanTask::start, std::less<>());
  return (start ? start->day.julianDay() : 0) - 1;
}

std::int64_t lastDay(const std::optional<PlanTime>& planFinish, std::span<const PlanTask> tasks,
                     std::int64_t firstDay) {
  auto finish = planFinish ? planFinish : extremeTime(tasks, &PlanTask::finish, std::greater<>());
  // Without any dates F is -1, so L is -1 + 14 + 2 = 15 and the span 16, the defaults of
  // ChartGeometry.
  return (finish ? finish->day.julianDay() : firstDay + 14) + 2;
}

ChartGeometry chartGeometry(const std::optional<PlanTime>& planStart, const std::optional<PlanTime>& planFinish,
                            std::span<const PlanTask> tasks, double dayWidth, bool printing) {
  ChartGeometry g;
  g.firstDay = firstDay(planStart, tasks);
  g.lastDay = lastDay(planFinish, tasks, g.firstDay);
  // Only the span is limited, lastDay stays as computed: a difference of 5000 days gives a span of
  // 3650, and a finish before the start gives 7.
  g.span = std::clamp(g.lastDay - g.firstDay, minimumSpan, maximumSpan);
  // A span of 800 days allows 16000 / 800 = 20 points, so a requested 26 becomes 20 while a
  // requested 10 stays.
  g.dayWidth = printing ? dayWidth : std::min(dayWidth, std::max(3.0, screenChartWidth / static_cast<double>(g.span)));
  // Weekly labels need 44 points for seven days: a day width of 6 gives 42 and so months, 6.5
  // gives 45.5 and so weeks.
  g.scale = 7 * g.dayWidth < 44 ? ScaleMode::monthly : ScaleMode::weekly;
  return g;
}

ChartGeometry chartGeometry(const ProjectPlan& plan, double dayWidth, bool printing) {
  return chartGeometry(plan.start, plan.finish, plan.tasks(), dayWidth, printing);
}

// Nothing is clamped, so a time before firstDay gets a negative position. At 26 points a day, noon
// two days after firstDay lies at 52 + 13 = 65.
double ChartGeometry::xPosition(const PlanTime& time) const {
  auto days = static_cast<double>(time.day.julianDay() - firstDay);
  return days * dayWidth + static_cast<double>(time.minutes) / 1440 * dayWidth;
}

bool ChartGeometry::isMarked(std::int64_t offset) const {
  std::int64_t dayNumber = firstDay + offset;
  std::int64_t dayOfMonth = DayDate::fromJulianDay(dayNumber).day;
  if (scale == ScaleMode::monthly) return dayOfMonth == 1;
  // In the weekly scale Mondays are marked. The extra label needs more than two days to the
  // nearest Monday, which leaves Thursday (3) and Friday (4).
  std::int64_t r = weekdayIndex(dayNumber);
  if (r < 0) return false;
  if (r == 0) return true;
  // A first column or first of a month far from any Monday gets a label of its own.
  return (offset == 0 || dayOfMonth == 1) && std::min(r, 7 - r) > 2;
}

std::string ChartGeometry::label(std::int64_t offset) const {
  // From "YYYY-MM-DD", which also holds a year before 1.
  std::string iso = DayDate::fromJulianDay(firstDay + offset).isoText();
  // Both cuts count from the end of the text, so a longer or signed year does not shift them.
  return scale == ScaleMode::monthly ? iso.substr(0, iso.size() - 3) : iso.substr(iso.size() - 5);
}

std::optional<TaskBar> ChartGeometry::bar(const PlanTask& task) const {
  if (!task.start || !task.finish) return std::nullopt;
  double x0 = xPosition(*task.start);
  double x1 = xPosition(*task.finish);
  // Gives each bar at least 2 points, even when the finish lies before the start.
  if (!(x1 > x0 + 2)) x1 = x0 + 2;
  BarKind kind = BarKind::bar;
  // Tested before isSummary, so a summary of zero duration draws as a milestone.
  if (task.isMilestone || task.durationMinutes == 0) {
    kind = BarKind::milestone;
  } else if (task.isSummary) {
    kind = BarKind::summary;
  }
  return TaskBar{kind, x0, x1};
}

std::optional<std::int64_t> selectRow(double y, double rowHeight, std::int64_t lo, std::int64_t hi) {
  // Written as negations so that NaN is refused too.
  if (!(y >= 0) || !(rowHeight > 0)) return std::nullopt;
  double offset = std::trunc(y / rowHeight);
  // Must come before the cast, since converting a double too large for the integer type is
  // undefined. With rows 200 to 400 of height 20, y = 50 gives offset 2 and row 202.
  if (offset >= static_cast<double>(hi - lo)) return std::nullopt;
  std::int64_t row = lo + static_cast<std::int64_t>(offset);
  if (row < lo || row >= hi) return std::nullopt;
  return row;
}

double nameIndent(std::int64_t outlineLevel) {
  return static_cast<double>(std::max<std::int64_t>(outlineLevel, 1) - 1) * 14 + 10;
}

std::string rowAccessibilityValue(const PlanTask& task) {
  std::string value;
  if (task.start) value = task.start->day.isoText();
  if (task.finish) {
    if (task.start) value += " – ";
    value += task.finish->day.isoText();
  }
  return value + ", " + std::to_string(task.percentComplete) + "%";
}

PrintScale printDayWidth(const ProjectPlan& plan) {
  std::int64_t first = plan.start ? plan.start->day.julianDay() : 0;
  std::int64_t last = plan.finish ? plan.finish->day.julianDay() : first + 14;
  // The 3 matches the chart's margins, one day before and two after. A span of 1000 days gives 12
  // points a day; beyond 4000 days the minimum of 3 makes the chart wider than 12,000.
  std::int64_t span = std::max<std::int64_t>(last - first + 3, 7);
  double dayWidth = std::clamp(12000.0 / static_cast<double>(span), 3.0, 26.0);
  return {dayWidth, span};
}

std::vector<TaskRange> pageRanges(std::int64_t taskCount) {
  if (taskCount < 1) return {{0, 0}};
  std::vector<TaskRange> ranges;
  // Rounds up: 401 tasks need (401 + 199) / 200 = 3 pages, the last being [400, 401).
  ranges.reserve(static_cast<std::size_t>((taskCount + tasksPerPage - 1) / tasksPerPage));
  for (std::int64_t begin = 0; begin < taskCount; begin += tasksPerPage) {
    ranges.push_back({begin, std::min(begin + tasksPerPage, taskCount)});
  }
  return ranges;
}

}  // namespace vx::GanttView

#pragma once
// The Gantt chart's layout as plain values: the day range, the day width, where a time falls,
// which days carry a label, the shape of each task's bar and which row a click lands on. The
// views and the PDF writer paint from these; they are worked out once and read for every bar.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "VellumrixKit/Plan/ProjectPlan.h"

namespace vx::GanttView {

// Days are Julian day numbers throughout.
// 0 Monday … 6 Sunday; truncating, so a negative number not a multiple of 7 gives a negative index.
constexpr std::int64_t weekdayIndex(std::int64_t dayNumber) { return dayNumber % 7; }

// F: the day before the plan's start (else the tasks' earliest start, else day 0).
std::int64_t firstDay(const std::optional<PlanTime>& planStart, std::span<const PlanTask> tasks);
// L: two days after the plan's finish (else the tasks' latest finish, else F + 14).
std::int64_t lastDay(const std::optional<PlanTime>& planFinish, std::span<const PlanTask> tasks, std::int64_t firstDay);

inline constexpr std::int64_t minimumSpan = 7;
inline constexpr std::int64_t maximumSpan = 3650;
// On screen the chart is never wider than this.
inline constexpr double screenChartWidth = 16000;

enum class ScaleMode { weekly, monthly };

struct ChartSize {
  double width;
  std::int64_t span;

  friend bool operator==(const ChartSize&, const ChartSize&) = default;
};

enum class BarKind { milestone, summary, bar };

// Where a dated task draws: a milestone's diamond stands on x0; the others run from x0 to x1.
struct TaskBar {
  BarKind kind;
  double x0;
  double x1;

  friend bool operator==(const TaskBar&, const TaskBar&) = default;
};

struct ChartGeometry {
  std::int64_t firstDay = -1;  // F
  std::int64_t lastDay = 15;   // L
  std::int64_t span = 16;      // L − F within 7…3650
  double dayWidth = 26;        // w, the width in use
  ScaleMode scale = ScaleMode::weekly;

  ChartSize chartSize() const { return {dayWidth * static_cast<double>(span), span}; }
  double xPosition(const PlanTime& time) const;
  // Whether the day at this offset from F gets a scale label and a grid line.
  bool isMarked(std::int64_t offset) const;
  // The label of a marked day: "2024-03" in the monthly scale, "03-04" in the weekly one.
  std::string label(std::int64_t offset) const;
  // None for a task that lacks its start or its finish.
  std::optional<TaskBar> bar(const PlanTask& task) const;

  friend bool operator==(const ChartGeometry&, const ChartGeometry&) = default;
};

// On screen (printing false) dayWidth is an upper bound that keeps the chart within 16,000
// points; in print it is used as given.
ChartGeometry chartGeometry(const std::optional<PlanTime>& planStart, const std::optional<PlanTime>& planFinish,
                            std::span<const PlanTask> tasks, double dayWidth, bool printing);
ChartGeometry chartGeometry(const ProjectPlan& plan, double dayWidth, bool printing);

// The row a click at height y of a block of rows lo..hi lands on; none outside the block.
std::optional<std::int64_t> selectRow(double y, double rowHeight, std::int64_t lo, std::int64_t hi);

// Leading padding of a name row: 10 points at levels 0 and 1, 14 more for each deeper level.
double nameIndent(std::int64_t outlineLevel);

// "2024-03-04 – 2024-03-08, 40%": each date only when present.
std::string rowAccessibilityValue(const PlanTask& task);

struct PrintScale {
  double dayWidth;    // points per day, 3 to 26
  std::int64_t span;  // days shown
};

// The day width that fits the whole plan into about 12,000 points. Never fails.
PrintScale printDayWidth(const ProjectPlan& plan);

// A half-open range of task indexes.
struct TaskRange {
  std::int64_t begin;
  std::int64_t end;

  friend bool operator==(const TaskRange&, const TaskRange&) = default;
};

inline constexpr std::int64_t tasksPerPage = 200;

// [0, 200), [200, 400), …, the last ending at taskCount; one empty range when there are none.
std::vector<TaskRange> pageRanges(std::int64_t taskCount);

}  // namespace vx::GanttView

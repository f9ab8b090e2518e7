#pragma once
// The two layout helpers of the printed Gantt chart, kept in the core so that the PDF writer
// and its tests need no view.

#include <cstdint>
#include <vector>

#include "VellumrixKit/Plan/ProjectPlan.h"

namespace vx::GanttView {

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

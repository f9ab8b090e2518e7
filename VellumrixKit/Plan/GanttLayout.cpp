#include "VellumrixKit/Plan/GanttLayout.h"

#include <algorithm>

namespace vx::GanttView {

PrintScale printDayWidth(const ProjectPlan& plan) {
  std::int64_t first = plan.start ? plan.start->day.julianDay() : 0;
  std::int64_t last = plan.finish ? plan.finish->day.julianDay() : first + 14;
  std::int64_t span = std::max<std::int64_t>(last - first + 3, 7);
  double dayWidth = std::clamp(12000.0 / static_cast<double>(span), 3.0, 26.0);
  return {dayWidth, span};
}

std::vector<TaskRange> pageRanges(std::int64_t taskCount) {
  if (taskCount < 1) return {{0, 0}};
  std::vector<TaskRange> ranges;
  ranges.reserve(static_cast<std::size_t>((taskCount + tasksPerPage - 1) / tasksPerPage));
  for (std::int64_t begin = 0; begin < taskCount; begin += tasksPerPage) {
    ranges.push_back({begin, std::min(begin + tasksPerPage, taskCount)});
  }
  return ranges;
}

}  // namespace vx::GanttView

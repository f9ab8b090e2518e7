#pragma once
// The Gantt chart on paper: one page of up to 200 tasks at full size, the name column, a divider
// and the chart with its scale, padded 18 points on white, in fixed light colours and with no
// selection. A unit is a point.

#include <QSizeF>
#include <cstdint>
#include <span>

#include "VellumrixKit/Plan/GanttLayout.h"
#include "VellumrixKit/Plan/PlanTask.h"

class QPainter;

namespace vx::views {

inline constexpr double ganttPrintPadding = 18;
inline constexpr double ganttPrintRowHeight = 26;
inline constexpr double ganttPrintHeader = 30;

// The geometry of a page of `tasks`: the plan's own start and finish, the tasks' dates only
// where the plan has none, and the day width given (the whole plan's, so pages share one scale).
vx::GanttView::ChartGeometry ganttPrintGeometry(const ProjectPlan& plan, std::span<const PlanTask> tasks,
                                                double dayWidth);

// 18 + 260 + 1 + W + 18 by 18 + 30 + n × 26 + 18.
QSizeF ganttPrintPageSize(std::int64_t taskCount, const vx::GanttView::ChartGeometry& geometry);

// Draws the page with its top left corner at the painter's origin; the first task of `tasks`
// is the page's first row, so stripes count from it.
void drawGanttPrintPage(QPainter& p, std::span<const PlanTask> tasks, const vx::GanttView::ChartGeometry& geometry);

}  // namespace vx::views

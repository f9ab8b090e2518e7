/*
 * Lays out one printed page and draws it with the same GanttPainter as the screen. The page size
 * and the drawing use the same constants and geometry, so the size set on the PDF writer fits what
 * is drawn.
 */
#include "Vellumrix/Views/GanttPrintPage.h"

#include <QPainter>

#include "Vellumrix/Views/GanttPainter.h"

namespace vx::views {

vx::GanttView::ChartGeometry ganttPrintGeometry(const ProjectPlan& plan, std::span<const PlanTask> tasks,
                                                double dayWidth) {
  return vx::GanttView::chartGeometry(plan.start, plan.finish, tasks, dayWidth, true);
}

QSizeF ganttPrintPageSize(std::int64_t taskCount, const vx::GanttView::ChartGeometry& geometry) {
  // With 200 tasks the height is 30 + 200 × 26 = 5230, and 5266 with the padding.
  double width = ganttNameColumnWidth + ganttDividerWidth + geometry.chartSize().width;
  double height = ganttPrintHeader + static_cast<double>(taskCount) * ganttPrintRowHeight;
  return {width + 2 * ganttPrintPadding, height + 2 * ganttPrintPadding};
}

void drawGanttPrintPage(QPainter& p, std::span<const PlanTask> tasks, const vx::GanttView::ChartGeometry& geometry) {
  const GanttColors colors = GanttColors::light();
  const GanttPainter painter(tasks, geometry, colors, ganttPrintRowHeight, ganttPrintHeader, GanttFonts::print());
  const auto count = static_cast<std::int64_t>(tasks.size());
  const double chartWidth = geometry.chartSize().width;
  const double rowsHeight = static_cast<double>(count) * ganttPrintRowHeight;
  const QSizeF page = ganttPrintPageSize(count, geometry);

  p.save();
  // Filled before the padding is applied, so that the white covers the margins too.
  p.fillRect(QRectF(QPointF(0, 0), page), colors.background);
  p.translate(ganttPrintPadding, ganttPrintPadding);
  painter.drawNameHeader(p);
  p.translate(0, ganttPrintHeader);
  painter.drawNameRows(p, 0, count, std::nullopt);
  // Back up to the header's top, because the divider runs beside the header and the rows alike.
  p.translate(0, -ganttPrintHeader);
  p.fillRect(QRectF(ganttNameColumnWidth, 0, ganttDividerWidth, ganttPrintHeader + rowsHeight),
             ganttDividerColor(colors));

  // Bars of tasks outside the plan's days stop at the chart's edge, not in the names.
  p.translate(ganttNameColumnWidth + ganttDividerWidth, 0);
  // Set after the translation, so the rectangle is in chart coordinates. The restore below removes
  // the clip together with the translations, leaving the painter ready for the next page.
  p.setClipRect(QRectF(0, 0, chartWidth, ganttPrintHeader + rowsHeight));
  painter.drawScale(p, 0, chartWidth);
  p.translate(0, ganttPrintHeader);
  painter.drawRows(p, 0, count, std::nullopt, 0, chartWidth);
  p.restore();
}

}  // namespace vx::views

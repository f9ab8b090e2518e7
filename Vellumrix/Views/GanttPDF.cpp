/*
 * Draws a plan page by page into a memory buffer and hands the finished bytes to the atomic save.
 * ganttPDFBytes reports a drawing failure as no value; writeGanttPDF turns that, and an exception
 * from drawing or saving, into false.
 */
#include "Vellumrix/Views/GanttPDF.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <exception>
#include <span>
#include <string_view>

#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Views/GanttPrintPage.h"
#include "VellumrixKit/Plan/GanttLayout.h"

namespace vx::views {

std::optional<QByteArray> ganttPDFBytes(const ProjectPlan& plan) {
  QBuffer buffer;
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QPdfWriter writer(&buffer);
  writer.setResolution(72);  // one unit is one point
  writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  const double dayWidth = vx::GanttView::printDayWidth(plan).dayWidth;
  const std::span<const PlanTask> tasks = plan.tasks();
  // Declared after the writer and the buffer, so on an early return the painter is destroyed
  // first, while its device still exists.
  QPainter painter;
  for (const auto& range : vx::GanttView::pageRanges(plan.rowCount())) {
    // The end of a range is excluded: rows 200 to 250 give a page of 50 tasks, the first at index
    // 0.
    auto pageTasks =
        tasks.subspan(static_cast<std::size_t>(range.begin), static_cast<std::size_t>(range.end - range.begin));
    auto geometry = ganttPrintGeometry(plan, pageTasks, dayWidth);
    QPageSize size(ganttPrintPageSize(range.end - range.begin, geometry), QPageSize::Point, QString(),
                   QPageSize::ExactMatch);
    // Each page takes its size before it begins: the first with begin(), the others with newPage().
    if (!writer.setPageSize(size)) return std::nullopt;
    bool begun = painter.isActive() ? writer.newPage() : painter.begin(&writer);
    if (!begun) return std::nullopt;
    drawGanttPrintPage(painter, pageTasks, geometry);
  }
  // Ending the painter completes the PDF in the buffer, so the bytes are read after it. If no page
  // was begun, end() fails and the result is none.
  if (!painter.end()) return std::nullopt;
  buffer.close();
  return buffer.data();
}

bool writeGanttPDF(const ProjectPlan& plan, const std::filesystem::path& file) {
  try {
    std::optional<QByteArray> bytes = ganttPDFBytes(plan);
    if (!bytes || bytes->isEmpty()) return false;
    saveAtomically(file, std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    return true;
  } catch (const std::exception&) {
    // A file that could not be saved, or a plan too large for memory: nothing was replaced.
    return false;
  }
}

bool QtGanttPDFWriter::writeGanttPDF(const ProjectPlan& plan, const std::filesystem::path& file) {
  // The qualifier is needed: the bare name would find this member and call itself without end.
  return views::writeGanttPDF(plan, file);
}

}  // namespace vx::views

#pragma once
// The Gantt chart as a PDF: every task of the plan in plan order, one page per 200 tasks, all
// pages on the whole plan's time scale. The pages are drawn into memory first and the bytes
// saved atomically, so a failed write never leaves half a PDF over the file the user chose,
// and only a file wholly in place counts as written.

#include <QByteArray>
#include <filesystem>
#include <optional>

#include "Vellumrix/Model/GanttPDFWriter.h"
#include "VellumrixKit/Plan/ProjectPlan.h"

namespace vx::views {

// The whole document; none when Qt could not draw it.
std::optional<QByteArray> ganttPDFBytes(const ProjectPlan& plan);

// True only when the whole PDF is in place at `file`; on false an existing file keeps its bytes.
bool writeGanttPDF(const ProjectPlan& plan, const std::filesystem::path& file);

// The model's PDF service.
class QtGanttPDFWriter final : public GanttPDFWriter {
 public:
  bool writeGanttPDF(const ProjectPlan& plan, const std::filesystem::path& file) override;
};

}  // namespace vx::views

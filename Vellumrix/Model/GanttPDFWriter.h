#pragma once
// Draws a plan's Gantt chart into a PDF file, one page per 200 tasks, on the main thread. The
// real writer lives with the Gantt chart view (it draws with Qt); the model only hands it the
// plan and the chosen path, and tests hand in FakeGanttPDFWriter.

#include <filesystem>
#include <vector>

#include "VellumrixKit/Plan/ProjectPlan.h"

namespace vx {

class GanttPDFWriter {
 public:
  virtual ~GanttPDFWriter() = default;
  // True when at least one page was written to `file`.
  virtual bool writeGanttPDF(const ProjectPlan& plan, const std::filesystem::path& file) = 0;
};

class FakeGanttPDFWriter final : public GanttPDFWriter {
 public:
  struct Call {
    std::vector<std::int64_t> taskIDs;  // the plan's task ids, in the order handed over
    std::filesystem::path file;
  };
  bool writeGanttPDF(const ProjectPlan& plan, const std::filesystem::path& file) override;

  bool result = true;
  std::vector<Call> calls;
};

}  // namespace vx

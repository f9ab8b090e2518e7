/*
 * Records each call's file and task ids in plan order, draws nothing and returns the preset
 * result.
 */
#include "Vellumrix/Model/GanttPDFWriter.h"

namespace vx {

bool FakeGanttPDFWriter::writeGanttPDF(const ProjectPlan& plan, const std::filesystem::path& file) {
  Call call{{}, file};
  for (const PlanTask& task : plan.tasks()) call.taskIDs.push_back(task.id);
  calls.push_back(std::move(call));
  return result;
}

}  // namespace vx

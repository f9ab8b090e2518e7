// `run PATH` on a plan also prints `gantt-paint`, the slowest of three 1000 × 640 chart
// viewports (top, middle and end of the plan) painted offscreen, and `gantt-pdf`, the whole
// Gantt PDF of the plan written into a private temporary folder (its size and the peak memory
// above what the process held before go to standard error).

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "AppBench.h"
#include "Bench.h"
#include "Vellumrix/Model/TemporaryFolder.h"
#include "Vellumrix/Views/GanttPDF.h"
#include "Vellumrix/Views/GanttView.h"

namespace vx::bench {
namespace {

void benchGanttPaint(const RecordTable& table) {
  auto* plan = dynamic_cast<const ProjectPlan*>(&table);
  if (!plan) return;
  benchApplication();
  views::GanttView view;
  view.resize(1000, 640);
  // The bench owns the plan; the view only borrows it here.
  view.setPlan(std::shared_ptr<const ProjectPlan>(std::shared_ptr<void>(), plan));
  view.setSelection(plan->rowCount() / 2);
  view.show();
  QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  QScrollBar* bar = view.verticalScrollBar();
  double slowest = 0;
  for (int value : {0, bar->maximum() / 2, bar->maximum()}) {
    bar->setValue(value);
    view.horizontalScrollBar()->setValue(value == 0 ? 0 : view.horizontalScrollBar()->maximum() / 2);
    slowest = std::max(slowest, medianSeconds([&] { view.viewport()->render(&image); }, 9));
  }
  printResult("gantt-paint", slowest);
}

void benchGanttPDF(const RecordTable& table) {
  auto* plan = dynamic_cast<const ProjectPlan*>(&table);
  if (!plan) return;
  benchApplication();
  TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "plan.pdf";
  resetPeakMemory();
  double before = statusMiB("VmRSS");
  bool written = false;
  double seconds = medianSeconds([&] { written = views::writeGanttPDF(*plan, file); }, 1);
  double peak = statusMiB("VmHWM");
  if (!written) throw std::runtime_error("gantt-pdf: the PDF was not written");
  printResult("gantt-pdf", seconds);
  std::fprintf(stderr, "gantt-pdf: %.1f MB; peak %.0f MiB above %.0f MiB held before\n",
               static_cast<double>(std::filesystem::file_size(file)) / 1e6, peak - before, before);
}

const Registration registration([] {
  registerTableOperation(40, benchGanttPaint, {"gantt-paint"});
  registerTableOperation(41, benchGanttPDF, {"gantt-pdf"});
});

}  // namespace
}  // namespace vx::bench

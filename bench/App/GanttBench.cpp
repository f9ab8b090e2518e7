// `run PATH` on a plan also prints `gantt-paint`: the slowest of three 1000 × 640 chart
// viewports (top, middle and end of the plan) painted offscreen.

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <memory>

#include "AppBench.h"
#include "Bench.h"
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

const Registration registration([] { registerTableOperation(40, benchGanttPaint); });

}  // namespace
}  // namespace vx::bench

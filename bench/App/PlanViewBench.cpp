// `run PATH` on a plan also prints `plan-view`: from a loaded plan document to the plan view's
// first painted frame on the chart tab (built, laid out and painted offscreen at 1000 × 660).

#include <QApplication>
#include <QImage>
#include <memory>

#include "AppBench.h"
#include "Bench.h"
#include "Vellumrix/Model/AIProvider.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/ManualExecutor.h"
#include "Vellumrix/Views/PlanFileView.h"

namespace vx::bench {
namespace {

void benchPlanView(const RecordTable& table) {
  auto* plan = dynamic_cast<const ProjectPlan*>(&table);
  if (!plan) return;
  benchApplication();
  auto executor = std::make_shared<ManualExecutor>();
  AppModel model(benchServices(executor));
  auto doc = std::make_shared<PlanDocument>(executor, *plan);
  QImage frame(1000, 660, QImage::Format_ARGB32_Premultiplied);
  double seconds = medianSeconds(
      [&] {
        views::PlanFileView view(nullptr, doc, model);
        view.resize(frame.size());
        view.show();
        QApplication::processEvents();
        view.render(&frame);
      },
      3);
  printResult("plan-view", seconds);
}

const Registration registration([] { registerTableOperation(42, benchPlanView, {"plan-view"}); });

}  // namespace
}  // namespace vx::bench

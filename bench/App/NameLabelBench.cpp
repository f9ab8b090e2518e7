// `run PATH` on a table also prints `name-label`: opening a file named with 128 KiB (the longest
// argument a launch can pass) beside the table, to its failure shown in the main window (list
// row, title and detail, laid out and painted offscreen at 1000 × 660). The median of five.

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AppBench.h"
#include "Bench.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/ManualExecutor.h"
#include "Vellumrix/Views/MainView.h"

namespace vx::bench {
namespace {

void benchNameLabel(const std::filesystem::path& table) {
  benchApplication();
  auto executor = std::make_shared<ManualExecutor>();
  AppModel model(benchServices(executor));
  const std::filesystem::path named = table.parent_path() / std::string(128 * 1024, 'n');
  QImage frame(1000, 660, QImage::Format_ARGB32_Premultiplied);
  views::MainView window(model);
  window.resize(frame.size());
  window.show();
  QApplication::processEvents();
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    model.open({named});
    executor->settle();
    QApplication::processEvents();
    window.render(&frame);
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    model.close(model.selectedFile());
    QApplication::processEvents();
  }
  std::nth_element(runs.begin(), runs.begin() + 2, runs.end());
  printResult("name-label", runs[2]);
}

const Registration registration([] { registerTableFileOperation(70, benchNameLabel); });

}  // namespace
}  // namespace vx::bench

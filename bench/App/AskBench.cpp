// `run PATH` on a table also prints `ask-start`: the window-thread time of a press of "Show
// Matches" in the real ask bar, from the click until the question is handed to the background
// (the median of nine). The scripted model answers at once; the question and the refresh it
// starts run afterwards, untimed, on the manual executor.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "AIKit/FakeModel.h"
#include "AppBench.h"
#include "Bench.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/ManualExecutor.h"
#include "Vellumrix/Model/TableDocument.h"
#include "Vellumrix/Views/AskBar.h"

namespace vx::bench {
namespace {

// The answer names the table's first column, so every table can be asked.
AppModel::Services askingServices(std::shared_ptr<ManualExecutor> executor, const std::string& column) {
  const nlohmann::json answer = {
      {"match", "all"},
      {"conditions", nlohmann::json::array({{{"column", column}, {"op", "contains"}, {"value", "a"}}})}};
  auto model = std::make_shared<ai::FakeModel>(answer.dump());
  return benchServices(std::move(executor), std::make_shared<FakeAIProvider>(model));
}

void benchAskStart(const RecordTable& table) {
  auto* dbf = dynamic_cast<const DBFTable*>(&table);
  if (!dbf || dbf->columns().empty()) return;
  benchApplication();
  auto executor = std::make_shared<ManualExecutor>();
  AppModel model(askingServices(executor, dbf->columns().front().name));
  // The bench owns the table; the document only borrows it here.
  auto doc = std::make_shared<TableDocument>(
      executor, LoadedTable::of(std::shared_ptr<const DBFTable>(std::shared_ptr<void>(), dbf)), false);
  views::AskBar bar(doc, model);
  bar.resize(900, bar.sizeHint().height());
  bar.show();
  doc->setQuestion("records whose first field holds an a");

  std::vector<double> presses;
  for (int run = 0; run < 9; ++run) {
    const auto start = std::chrono::steady_clock::now();
    bar.showMatchesButton()->click();
    presses.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (executor->pendingBackground() != 1) throw std::runtime_error("ask-start: no question was started");
    executor->settle();
    if (!doc->grid()->filter()) throw std::runtime_error("ask-start: the answer set no filter");
    doc->grid()->setFilter(std::nullopt);
    executor->settle();
  }
  std::sort(presses.begin(), presses.end());
  printResult("ask-start", presses[presses.size() / 2]);
}

const Registration registration([] { registerTableOperation(42, benchAskStart, {"ask-start"}); });

}  // namespace
}  // namespace vx::bench

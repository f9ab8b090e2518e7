// The window thread while a table opens and while a search is cleared, in the main window
// (1000 × 660, offscreen) over the model on the Qt executor: `open-stall`, the longest single
// event from AppModel.open until the table's first rows are painted, and `clear-stall`, the
// same from Escape in the search field (a word held by about 1% of rows searched before) until
// every row is painted again. Model resets and paints count, also paints on their own. A
// window that has shown a small table first stands for a session under way.

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <stdexcept>

#include "AppBench.h"
#include "Bench.h"
#include "RowsPainted.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/TemporaryFolder.h"
#include "Vellumrix/Platform/QtExecutor.h"
#include "Vellumrix/Views/MainView.h"
#include "Vellumrix/Views/SearchField.h"
#include "Vellumrix/Views/TableFileView.h"

namespace vx::bench {
namespace {

class StallWindow {
 public:
  StallWindow() {
    view_.resize(1000, 660);
    view_.show();
    pumpEventsUntil([] { return true; });
  }
  ~StallWindow() { executor_->stop(); }

  // Until `ready` holds and the selected table's rows have been painted since `change`.
  void untilPainted(const std::function<void()>& change, const std::function<bool()>& ready) {
    painted_ = nullptr;
    change();
    pumpEventsUntil([&] {
      const auto file = model_.selectedFile();
      return file && file->tableDocument() && ready() && painted_ == file->tableDocument().get();
    });
  }

  void open(const std::filesystem::path& table) {
    untilPainted([&] { model_.open({table}); }, [] { return true; });
  }

  views::TableFileView& tableView() {
    for (auto* view : view_.findChildren<views::TableFileView*>()) {
      if (view->document() == model_.selectedFile()->tableDocument()) return *view;
    }
    throw std::runtime_error("no table view");
  }

 private:
  std::shared_ptr<platform::QtExecutor> executor_ = std::make_shared<platform::QtExecutor>();
  AppModel model_{benchServices(executor_, std::make_shared<OnDeviceAIProvider>())};
  views::MainView view_{model_};
  const TableDocument* painted_ = nullptr;
  RowsPaintedWatch watch_{[this](const TableDocument& document) { painted_ = &document; }};
};

void printStall(const char* name) {
  if (!wanted(name)) return;
  printResult(name, longestBusySeconds());
  std::fprintf(stderr, "%s: the longest event but paints was %s\n", name, longestEventWhat().c_str());
}

void benchStalls(const std::filesystem::path& path) {
  benchApplication();
  StallWindow window;
  TemporaryFolder folder;
  writeWorkTable(folder.path() / "SMALL.DBF", 100);
  window.open(folder.path() / "SMALL.DBF");

  resetLongestEvent();
  window.open(path);
  printStall("open-stall");

  views::TableFileView& view = window.tableView();
  GridState& grid = *view.document()->grid();
  auto text = columnWithDetail(grid.table(), "C 30");
  if (!text || !wanted("clear-stall")) return;
  const std::int64_t version = grid.version();
  window.untilPainted(
      [&] { QTest::keyClicks(view.searchField(), QString::fromStdString(wordInOnePercent(grid.table(), *text))); },
      [&] { return grid.version() > version && !grid.working(); });
  resetLongestEvent();
  window.untilPainted([&] { QTest::keyClick(view.searchField(), Qt::Key_Escape); },
                      [&] { return !grid.working() && grid.rows().size() == grid.baseRows().size(); });
  printStall("clear-stall");
}

const Registration registration([] { registerTableFileOperation(65, benchStalls, {"open-stall", "clear-stall"}); });

}  // namespace
}  // namespace vx::bench

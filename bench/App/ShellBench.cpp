// The main window over a folder: `vellumrix-bench run FOLDER` (the `generate detect` folder) adds
// folder-open, the time from opening the folder until no row of the file list reads "Reading…",
// and folder-stall, the longest event the window thread handled meanwhile (paints excepted:
// what the user feels as a frozen window). The real main window runs offscreen, over the
// model on the Qt executor with the user's services faked.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "AppBench.h"
#include "Bench.h"
#include "Vellumrix/Platform/QtExecutor.h"
#include "Vellumrix/Views/FileList.h"
#include "Vellumrix/Views/MainView.h"

namespace vx::bench {
namespace {

bool listIsSettled(const AppModel& model, const views::FileList& list) {
  if (model.scanning() || model.files().empty()) return false;
  if (std::any_of(model.files().begin(), model.files().end(), [](const auto& f) { return f->isLoading(); })) {
    return false;
  }
  const auto* rows = list.rows();
  if (rows->rowCount() == 0) return false;
  const QString reading = QString::fromUtf8("Reading…");
  for (int row = 0; row < rows->rowCount(); ++row) {
    if (rows->index(row).data(views::FileListModel::statusRole).toString() == reading) return false;
  }
  return true;
}

void runMainWindow(const std::filesystem::path& folder) {
  benchApplication();
  auto executor = std::make_shared<platform::QtExecutor>();
  AppModel model(benchServices(executor));
  {
    views::MainView window(model);
    window.resize(1000, 660);
    window.show();
    QApplication::processEvents();
    resetLongestEvent();

    const auto start = std::chrono::steady_clock::now();
    model.open({folder});
    bool settled = false;
    while (!settled) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      // The list's rows catch up on the turn after the model's last change.
      if (!model.scanning() && !model.files().empty() &&
          std::none_of(model.files().begin(), model.files().end(), [](const auto& f) { return f->isLoading(); })) {
        QApplication::processEvents();
        settled = listIsSettled(model, *window.fileList());
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printResult("folder-open", seconds);
    printResult("folder-stall", longestEventSeconds());
    std::fprintf(stderr, "folder-open: %zu files in the list\n", model.files().size());
  }
  executor->stop();
}

const Registration registration([] { registerFolderOperation(100, runMainWindow, {"folder-open", "folder-stall"}); });

}  // namespace
}  // namespace vx::bench

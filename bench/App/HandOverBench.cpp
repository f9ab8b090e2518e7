// `vellumrix-bench handover`: the running main window (offscreen, on the Qt executor) is handed
// 10,000 small tables at once, in the messages a second launch sends them in. handover-open is
// the time until every one is open and listed, handover-stall the longest the window thread was
// busy in one go meanwhile, paints included. A second hand-over of 10,000 more, with the first still
// open, is told on standard error: it should cost the same.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppBench.h"
#include "Bench.h"
#include "Vellumrix/Platform/QtExecutor.h"
#include "Vellumrix/Shell/AppDelegate.h"
#include "Vellumrix/Shell/InstanceMessage/InstanceMessage.h"
#include "Vellumrix/Views/FileList.h"
#include "Vellumrix/Views/MainView.h"

namespace vx::bench {
namespace {

constexpr int filesPerHandOver = 10'000;

std::vector<std::filesystem::path> writeTables(const std::filesystem::path& folder, int count) {
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < count; ++i) {
    paths.push_back(folder / ("table" + std::to_string(i) + ".dbf"));
    writeWorkTable(paths.back(), 10);
  }
  return paths;
}

bool allOpenAndListed(const AppModel& model, const views::FileList& list, std::size_t expected) {
  if (model.files().size() != expected) return false;
  for (const auto& file : model.files()) {
    if (file->isLoading()) return false;
  }
  // Every file a table under the one "Open" header.
  return list.rows()->rowCount() == static_cast<int>(expected) + 1;
}

struct HandOver {
  double open = 0;
  double stall = 0;
  std::string what;
};

HandOver handOver(shell::AppDelegate& delegate, AppModel& model, const views::MainView& window,
                  const std::vector<std::filesystem::path>& paths) {
  const std::size_t expected = model.files().size() + paths.size();
  resetLongestEvent();
  const auto start = std::chrono::steady_clock::now();
  // As the instance server delivers a launch's files: the launch's bytes read as the running
  // program reads them, then each message handed on in an event of the window thread of its own.
  const auto launch = shell::encodeInstanceLaunch(*shell::openMessages(paths));
  shell::InstanceSession session;
  session.receive(launch->frames + shell::instanceCommit());
  while (session.next() == shell::InstanceSession::Step::acknowledge) {
  }
  for (auto& message : session.takeMessages()) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&delegate, message = std::move(message)] { delegate.openURLs(message.paths); },
        Qt::QueuedConnection);
  }
  auto nextLook = start;
  pumpEventsUntil([&] {
    // The look itself goes over every file: not on every turn.
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLook) return false;
    nextLook = now + std::chrono::milliseconds(10);
    return allOpenAndListed(model, *window.fileList(), expected);
  });
  HandOver result;
  result.open = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.stall = longestBusySeconds();
  result.what = longestEventWhat();
  return result;
}

void runHandOver() {
  char pattern[] = "/tmp/vx-handover-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("handover: no temporary folder");
  const std::filesystem::path folder = pattern;
  const auto first = writeTables(folder / "first", filesPerHandOver);
  const auto second = writeTables(folder / "second", filesPerHandOver);

  benchApplication();
  auto executor = std::make_shared<platform::QtExecutor>();
  {
    AppModel model(benchServices(executor));
    shell::AppDelegate delegate(model);
    views::MainView window(model);
    window.resize(1000, 660);
    window.show();
    QApplication::processEvents();

    const HandOver one = handOver(delegate, model, window, first);
    printResult("handover-open", one.open);
    printResult("handover-stall", one.stall);
    std::fprintf(stderr, "handover-stall: %s\n", one.what.c_str());
    const HandOver two = handOver(delegate, model, window, second);
    std::fprintf(stderr, "handover: 10,000 more with 10,000 open: open %.3f s, stall %.3f s (%s)\n", two.open,
                 two.stall, two.what.c_str());
  }
  executor->stop();
  std::filesystem::remove_all(folder);
}

const Registration registration([] { registerCommand("handover", runHandOver); });

}  // namespace
}  // namespace vx::bench

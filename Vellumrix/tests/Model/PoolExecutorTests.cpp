// The model on real threads: the pool executor itself, and opening, searching, sorting,
// reloading and closing through the model while workers run. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>

#include "Vellumrix/Model/ThreadPoolExecutor.h"
#include "support/ModelTestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::peopleTable;
using testing::TempFolder;
using testing::writeFile;

// A safety net against a hang, never a speed requirement.
constexpr auto patience = 60s;

TEST(PoolExecutorTests, MainJobsRunInOrderOnTheDrainingThreadAndDelayedOnesAfterTheirPause) {
  ThreadPoolExecutor executor(3);
  std::vector<int> order;
  std::atomic<int> background{0};
  std::thread::id mainThread = std::this_thread::get_id();
  bool onMain = true;
  executor.postToMainAfter(5ms, [&] { order.push_back(3); });
  executor.postToMain([&] { order.push_back(1); });
  for (int i = 0; i < 20; ++i) {
    executor.runInBackground([&] {
      ++background;
      executor.postToMain([&] { onMain = onMain && std::this_thread::get_id() == mainThread; });
    });
  }
  executor.postToMain([&] { order.push_back(2); });
  ASSERT_TRUE(executor.runMainUntil([&] { return order.size() == 3; }, patience));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(executor.waitUntilWorkersIdle(patience));
  EXPECT_EQ(background, 20);
  executor.runMainUntil([] { return false; }, 10ms);
  EXPECT_TRUE(onMain);
}

TEST(PoolExecutorTests, StoppingDropsPostsAndJoinsTheWorkers) {
  auto executor = std::make_shared<ThreadPoolExecutor>(2);
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  executor->runInBackground([&] {
    started = true;
    while (!release) std::this_thread::yield();
    finished = true;
  });
  while (!started) std::this_thread::yield();
  std::thread releaser([&] {
    std::this_thread::sleep_for(5ms);
    release = true;
  });
  executor->stop();  // waits for the running job; a queued one would be dropped
  EXPECT_TRUE(finished);
  releaser.join();
  bool ran = false;
  executor->postToMain([&] { ran = true; });
  executor->runInBackground([&] { ran = true; });
  executor->runMainUntil([&] { return ran; }, 10ms);
  EXPECT_FALSE(ran);
}

TEST(PoolExecutorTests, TheModelOpensSearchesReloadsAndClosesOnRealThreads) {
  TempFolder folder;
  for (int i = 0; i < 6; ++i) writeFile(folder / ("t" + std::to_string(i) + ".dbf"), peopleTable(300, 7));
  auto executor = std::make_shared<ThreadPoolExecutor>(3);
  testing::ModelHarness h;
  h.model = std::make_unique<AppModel>(AppModel::Services{executor, h.settingsStore, h.panels, h.pasteboard, h.ai,
                                                          h.pdfWriter, FileReader::system()});
  AppModel& model = *h.model;
  bool opened = false;
  model.open({folder.path()}, [&] { opened = true; });
  auto settled = [&] {
    return opened && std::all_of(model.files().begin(), model.files().end(), [](const auto& f) {
             auto grid = f->grid();
             return grid && !grid->working();
           });
  };
  ASSERT_TRUE(executor->runMainUntil(settled, patience));
  ASSERT_EQ(model.files().size(), 6u);

  for (const auto& file : model.files()) {
    auto grid = file->grid();
    grid->setSearch("NAME1");
    grid->setSort(GridSort{0, false});
    grid->setSearch("NAME2");  // replaces the first before its pause ends
  }
  model.reload(model.files()[0]);
  model.close(model.files()[5]);
  bool reloads = false;
  auto first = model.files()[0]->tableDocument();
  ASSERT_TRUE(executor->runMainUntil(
      [&] {
        reloads = model.files()[0]->tableDocument() != first;
        return reloads && std::all_of(model.files().begin() + 1, model.files().end(),
                                      [](const auto& f) { return f->grid()->version() >= 1 && !f->grid()->working(); });
      },
      patience));
  for (std::size_t i = 1; i < model.files().size(); ++i) {
    const auto& grid = *model.files()[i]->grid();
    ASSERT_FALSE(grid.rows().empty());
    EXPECT_EQ(grid.table().cell(grid.rows().front(), 0).text(), "NAME299");
    for (std::int64_t row : grid.rows()) EXPECT_TRUE(grid.table().cell(row, 0).text().starts_with("NAME2"));
  }
  executor->stop();
}

}  // namespace
}  // namespace vx

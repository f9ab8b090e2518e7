// The model on real threads: the pool executor itself, and opening, searching, sorting,
// reloading and closing through the model while workers run. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "TestSupport/SharedBeginningsTable.h"
#include "TestSupport/VariedTable.h"
#include "Vellumrix/Model/ThreadPoolExecutor.h"
#include "VellumrixKit/Query/TableQuery.h"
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
  h.model = std::make_unique<AppModel>(
      AppModel::Services{executor, h.settingsStore, h.panels, h.pasteboard, h.ai, h.pdfWriter, FileReader::system()});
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

// A table on a mount that stops answering shows as loading once the question whether it is a
// folder has waited past its limit; meanwhile another launch's table opens, and the stalled
// one becomes a table when its mount answers.
TEST(PoolExecutorTests, AStalledMountHoldsUpOnlyItsOwnFile) {
  TempFolder folder;
  writeFile(folder / "stalled.dbf", peopleTable(3));
  writeFile(folder / "local.dbf", peopleTable(2));
  std::mutex lock;
  std::condition_variable answers;
  bool answering = false;
  auto stall = [&](const fs::path& p) {
    if (p.filename() != "stalled.dbf") return;
    std::unique_lock guard(lock);
    answers.wait(guard, [&] { return answering; });
  };
  FileReader reader = FileReader::system();
  reader.isFolder = [stall, ask = reader.isFolder](const fs::path& p) { return stall(p), ask(p); };
  reader.read = [stall, read = reader.read](const fs::path& p) { return stall(p), read(p); };
  reader.readPrefix = [stall, read = reader.readPrefix](const fs::path& p, std::size_t limit) {
    return stall(p), read(p, limit);
  };
  auto executor = std::make_shared<ThreadPoolExecutor>(3);
  testing::ModelHarness h;
  h.model = std::make_unique<AppModel>(
      AppModel::Services{executor, h.settingsStore, h.panels, h.pasteboard, h.ai, h.pdfWriter, reader});
  AppModel& model = *h.model;
  model.open({folder / "stalled.dbf"});
  ASSERT_TRUE(executor->runMainUntil([&] { return !model.files().empty(); }, patience));
  auto stalled = model.files()[0];
  EXPECT_EQ(stalled->url(), folder / "stalled.dbf");
  EXPECT_TRUE(stalled->isLoading());
  model.open({folder / "local.dbf"});
  ASSERT_TRUE(executor->runMainUntil(
      [&] { return model.files().size() == 2 && model.files()[1]->tableDocument() != nullptr; }, patience));
  EXPECT_TRUE(stalled->isLoading());
  {
    std::lock_guard guard(lock);
    answering = true;
  }
  answers.notify_all();
  ASSERT_TRUE(executor->runMainUntil([&] { return stalled->tableDocument() != nullptr; }, patience));
  EXPECT_EQ(model.files().size(), 2u);
  executor->stop();
}

TEST(PoolExecutorTests, SlicesRunOnceEachAlsoWhenEveryWorkerIsBusy) {
  ThreadPoolExecutor executor(3);
  std::atomic<bool> release{false};
  for (int i = 0; i < 3; ++i) {
    executor.runInBackground([&] {
      while (!release) std::this_thread::yield();
    });
  }
  // No worker is free to help: the caller runs every slice itself.
  std::vector<std::atomic<int>> runs(40);
  executor.runSlices(runs.size(), [&](std::size_t i) { ++runs[i]; });
  EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto& n) { return n == 1; }));
  release = true;
  // From a worker, with the others helping.
  std::vector<std::atomic<int>> helped(200);
  std::atomic<bool> done{false};
  executor.runInBackground([&] {
    executor.runSlices(helped.size(), [&](std::size_t i) { ++helped[i]; });
    done = true;
  });
  ASSERT_TRUE(executor.waitUntilWorkersIdle(patience));
  EXPECT_TRUE(done);
  EXPECT_TRUE(std::all_of(helped.begin(), helped.end(), [](const auto& n) { return n == 1; }));
  // A slice that throws: the others still run, and the caller gets the exception after them.
  std::atomic<int> ran{0};
  EXPECT_THROW(executor.runSlices(100,
                                  [&](std::size_t i) {
                                    if (i == 3) throw std::runtime_error("slice 3");
                                    ++ran;
                                  }),
               std::runtime_error);
  EXPECT_EQ(ran, 99);
}

// A grid of a million rows builds its index and sorts on every worker; the rows are those of a
// single thread.
TEST(PoolExecutorTests, AGridOfAMillionRowsSearchesAndSortsAsOneThreadWould) {
  constexpr auto slowerUnderSanitizers = 600s;
  auto executor = std::make_shared<ThreadPoolExecutor>(4);
  auto table = std::make_shared<const testing::VariedTable>(1'000'000);
  auto grid = std::make_shared<GridState>(executor, table, allRowsOf(table->rowCount()));
  auto settle = [&](const std::function<void()>& change) {
    std::int64_t version = grid->version();
    change();
    ASSERT_TRUE(
        executor->runMainUntil([&] { return grid->version() > version && !grid->working(); }, slowerUnderSanitizers));
  };
  settle([&] { grid->setSearch("anna stra"); });
  SearchIndex index = SearchIndex::build(*table);
  ASSERT_TRUE(grid->indexTask()->index());
  EXPECT_TRUE(*grid->indexTask()->index() == index);
  EXPECT_EQ(grid->rows(), TableQuery::search(*table, index, grid->baseRows(), "anna stra"));
  EXPECT_FALSE(grid->rows().empty());
  settle([&] {
    grid->setSearch("");
    grid->setSort(GridSort{0, false});
  });
  EXPECT_EQ(grid->rows(), TableQuery::sort(*table, grid->baseRows(), 0, false));
  settle([&] { grid->setSort(GridSort{7, true}); });
  EXPECT_EQ(grid->rows(), TableQuery::sort(*table, grid->baseRows(), 7, true));
  settle([&] { grid->setSort(GridSort{1, true}); });  // codes, mostly different
  EXPECT_EQ(grid->rows(), TableQuery::sort(*table, grid->baseRows(), 1, true));
  executor->stop();
}

// Texts that mostly differ but share long beginnings, with empty cells and repeats, are dealt
// apart and sorted on every worker: both ways, the rows are those of a single thread.
TEST(PoolExecutorTests, TextsSharingLongBeginningsSortOnEveryWorkerAsOneThreadWould) {
  constexpr auto slowerUnderSanitizers = 600s;
  auto executor = std::make_shared<ThreadPoolExecutor>(4);
  auto table = std::make_shared<const testing::SharedBeginningsTable>(300'000);
  auto grid = std::make_shared<GridState>(executor, table, allRowsOf(table->rowCount()));
  for (bool ascending : {true, false}) {
    std::int64_t version = grid->version();
    grid->setSort(GridSort{0, ascending});
    ASSERT_TRUE(
        executor->runMainUntil([&] { return grid->version() > version && !grid->working(); }, slowerUnderSanitizers));
    EXPECT_EQ(grid->rows(), TableQuery::sort(*table, grid->baseRows(), 0, ascending)) << ascending;
  }
  executor->stop();
}

}  // namespace
}  // namespace vx

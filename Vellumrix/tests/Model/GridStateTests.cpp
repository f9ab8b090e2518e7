// The grid's refresh on the virtual clock: the immediate case, the pause, coalescing, stale
// results, the shared search index, and grids dropped while their work runs.

#include <gtest/gtest.h>

#include "Vellumrix/Model/GridState.h"
#include "Vellumrix/Model/ManualExecutor.h"
#include "support/ModelTestSupport.h"

namespace vx {
namespace {

using testing::GeneratedTable;
using testing::Recorder;
using P = GridState::Property;
using namespace std::chrono_literals;

struct Grid {
  std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
  std::shared_ptr<GridState> grid;
  explicit Grid(std::int64_t rows = 100)
      : grid(std::make_shared<GridState>(executor, std::make_shared<GeneratedTable>(rows), allRowsOf(rows))) {}
  ~Grid() { executor->stop(); }
};

RecordFilter nameContains(std::string value) {
  return RecordFilter{{RecordFilter::Condition{0, RecordFilter::Op::contains, std::move(value), std::nullopt}}, true};
}

TEST(GridStateTests, BlankSearchesShowTheBaseRowsAtOnceButALineBreakStartsATask) {
  struct Case {
    const char* search;
    bool immediate;
  } cases[] = {
      {"", true}, {"   ", true}, {"\t", true}, {"\u00A0 \u2003", true}, {"\n", false}, {" x ", false},
  };
  for (const auto& c : cases) {
    Grid g;
    g.grid->setSort(GridSort{1, true});
    g.executor->settle();
    g.grid->setSort(std::nullopt);  // back to no sort: the immediate case
    g.executor->settle();
    std::int64_t version = g.grid->version();
    g.grid->setSearch(c.search);
    if (std::string_view(c.search).empty()) {
      EXPECT_EQ(g.grid->version(), version) << "an equal write does nothing";
      continue;
    }
    EXPECT_EQ(g.grid->version() == version + 1, c.immediate) << c.search;
    EXPECT_EQ(g.grid->task() != nullptr, !c.immediate) << c.search;
    EXPECT_EQ(g.grid->working(), !c.immediate) << c.search;
    EXPECT_EQ(g.executor->pendingDelayed(), c.immediate ? 0u : 1u) << c.search;
  }
}

TEST(GridStateTests, ThePauseIsLongerAbove20000Rows) {
  for (auto [rows, pause] : {std::pair{20'000, 60ms}, std::pair{20'001, 250ms}}) {
    Grid g(rows);
    g.grid->setSort(GridSort{1, true});
    g.executor->advance(pause - 1ms);
    g.executor->runUntilIdle();
    EXPECT_EQ(g.grid->version(), 0) << rows << " rows: nothing computed before the pause ends";
    g.executor->advance(1ms);
    g.executor->runUntilIdle();
    EXPECT_EQ(g.grid->version(), 1) << rows;
    EXPECT_EQ(g.grid->rows().front(), rows - 1) << "sorted by N ascending";
  }
}

// A sort's rows are computed while its pause runs (a search waiting for its index is not), and
// shown only when the pause ends; a second click within the pause drops the first one's rows.
TEST(GridStateTests, ASortComputesDuringThePauseAndShowsItsRowsWhenItEnds) {
  struct Case {
    const char* search;
    bool indexBuilt;
    bool computedEarly;
  } cases[] = {{"", false, true}, {"row", true, true}, {"row", false, false}};
  for (const auto& c : cases) {
    Grid g(1000);
    if (*c.search) {
      g.grid->setSearch(c.search);
      if (c.indexBuilt) g.executor->settle();
    }
    std::int64_t version = g.grid->version();
    g.grid->setSort(GridSort{1, true});
    g.executor->runUntilIdle();
    EXPECT_EQ(g.executor->pendingBackground(), 0u) << c.search;
    EXPECT_EQ(g.grid->version(), version) << c.search << ": nothing shown before the pause ends";
    g.grid->setSort(GridSort{1, false});  // the second click restarts the pause
    g.executor->runUntilIdle();
    g.executor->advance(59ms);
    g.executor->runUntilIdle();
    EXPECT_EQ(g.grid->version(), version) << c.search;
    g.executor->advance(1ms);
    EXPECT_EQ(g.grid->version() == version + 1, c.computedEarly) << c.search << ": shown as the pause ends";
    g.executor->settle();
    EXPECT_EQ(g.grid->version(), version + 1) << c.search << ": one result, the second click's";
    EXPECT_EQ(g.grid->rows().front(), c.search[0] ? 1 : 0) << c.search << ": N descending";
  }
}

TEST(GridStateTests, TypingWithinThePauseComputesOnceForTheLastTextKeepingTheRowsMeanwhile) {
  Grid g(1000);
  Recorder<P> seen(*g.grid);
  for (const char* text : {"m", "ma", "mat"}) {
    g.grid->setSearch(text);
    g.executor->advance(20ms);
    g.executor->runUntilIdle();
  }
  EXPECT_EQ(g.grid->rows().size(), 1000u) << "rows on screen stay until a refresh completes";
  EXPECT_TRUE(g.grid->working());
  g.executor->advance(60ms);  // the last keystroke's pause ends: index build, then the rows
  EXPECT_TRUE(g.grid->working());
  EXPECT_EQ(g.executor->pendingBackground(), 1u) << "the index build";
  g.executor->runUntilIdle();
  EXPECT_FALSE(g.grid->working());
  EXPECT_EQ(g.grid->rows().size(), 100u);
  EXPECT_EQ(seen[P::version], 1) << "one computation for three keystrokes";
  EXPECT_EQ(seen[P::rows], 1);
  EXPECT_EQ(seen[P::working], 2) << "on once, off once";
}

TEST(GridStateTests, AStaleResultIsDroppedAndTheNewerOneStored) {
  Grid g;
  g.grid->setFilter(nameContains("match"));
  g.executor->advance(60ms);
  ASSERT_EQ(g.executor->pendingBackground(), 1u) << "the rows are computing";
  g.grid->setSort(GridSort{1, false});  // a newer change while the first computes
  g.executor->runUntilIdle();           // the first result arrives: stale
  EXPECT_EQ(g.grid->version(), 0);
  EXPECT_TRUE(g.grid->working());
  EXPECT_EQ(g.grid->rows().size(), 100u);
  g.executor->settle();
  EXPECT_EQ(g.grid->version(), 1);
  EXPECT_FALSE(g.grid->working());
  EXPECT_EQ(g.grid->rows(), (RowList{0, 10, 20, 30, 40, 50, 60, 70, 80, 90})) << "filtered, N descending";
}

TEST(GridStateTests, EqualWritesNeitherNotifyNorRefresh) {
  Grid g;
  g.grid->setSearch("match");
  g.grid->setSort(GridSort{0, false});
  g.grid->setFilter(nameContains("1"));
  g.grid->setSelection(4);
  g.executor->settle();
  Recorder<P> seen(*g.grid);
  std::int64_t version = g.grid->version();
  g.grid->setSearch("match");
  g.grid->setSort(GridSort{0, false});
  g.grid->setFilter(nameContains("1"));
  g.grid->setSelection(4);
  g.grid->setBaseRows(allRowsOf(100));
  EXPECT_TRUE(seen.counts.empty());
  EXPECT_EQ(g.grid->task(), nullptr);
  EXPECT_EQ(g.executor->pendingDelayed() + g.executor->pendingBackground(), 0u);
  EXPECT_EQ(g.grid->version(), version);
}

TEST(GridStateTests, ARefreshWithTheSameRowsRaisesOnlyTheVersion) {
  Grid g;
  g.grid->setFilter(nameContains("row"));  // keeps 90 rows
  g.executor->settle();
  Recorder<P> seen(*g.grid);
  g.grid->setFilter(nameContains("ro"));  // the same 90 rows
  g.executor->settle();
  EXPECT_EQ(seen[P::rows], 0);
  EXPECT_EQ(seen[P::version], 1);
}

TEST(GridStateTests, OneSearchIndexServesEverySearchAndNoneIsBuiltForFilterOrSort) {
  Grid g;
  g.grid->setFilter(nameContains("row"));
  g.grid->setSort(GridSort{1, true});
  g.executor->settle();
  EXPECT_EQ(g.grid->indexTask(), nullptr);

  g.grid->setSearch("match");
  EXPECT_EQ(g.grid->indexTask(), nullptr) << "built after the pause, not at the keystroke";
  g.executor->settle();
  auto index = g.grid->indexTask();
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(g.grid->rows().empty()) << "no row is both 'row' and 'match'";
  ASSERT_NE(index->index(), nullptr);
  EXPECT_TRUE(index->index()->isPacked()) << "packed once the first search's rows are stored";

  g.grid->setFilter(std::nullopt);
  g.grid->setBaseRows(makeSharedRows({0, 10, 20, 30}));
  g.grid->refresh();
  g.executor->settle();
  EXPECT_EQ(g.grid->indexTask(), index) << "reused after the base rows changed";
  EXPECT_EQ(g.grid->rows(), (RowList{30, 20, 10, 0}));
}

TEST(GridStateTests, ClearingTheSearchShowsTheBaseRowsAtOnceAndCancelsTheComputation) {
  Grid g;
  g.grid->setSearch("match");
  g.executor->advance(60ms);
  g.executor->runUntilIdle();
  g.grid->setSearch("row 1");
  g.executor->advance(60ms);
  auto running = g.grid->task();
  ASSERT_NE(running, nullptr);
  g.grid->setSearch("");
  EXPECT_TRUE(running->isCancelled());
  EXPECT_FALSE(g.grid->working());
  EXPECT_EQ(g.grid->rows().size(), 100u);
  std::int64_t version = g.grid->version();
  g.executor->settle();
  EXPECT_EQ(g.grid->version(), version) << "the cancelled result is dropped";
}

TEST(GridStateTests, AGridDroppedWhileItsWorkRunsStoresNothing) {
  for (bool duringPause : {true, false}) {
    Grid g;
    std::weak_ptr<GridState> weak = g.grid;
    g.grid->setSearch("match");
    if (!duringPause) g.executor->advance(60ms);  // index build queued
    g.grid.reset();
    EXPECT_TRUE(weak.expired()) << "pending work holds the grid weakly";
    g.executor->settle();  // nothing to store into, nothing crashes
  }
}

TEST(GridStateTests, CancellingTheIndexBuildEndsTheWaitingRefreshWithoutChange) {
  Grid g;
  g.grid->setSearch("match");
  g.executor->advance(60ms);
  g.grid->cancelTasks();
  g.executor->settle();
  EXPECT_EQ(g.grid->version(), 0);
  EXPECT_EQ(g.grid->rows().size(), 100u);
  ASSERT_NE(g.grid->indexTask(), nullptr);
  EXPECT_TRUE(g.grid->indexTask()->isDone());
  EXPECT_EQ(g.grid->indexTask()->index(), nullptr);
}

TEST(GridStateTests, ObserversMayWriteSubscribeAndUnsubscribeInsideANotification) {
  Grid g;
  Subscription self;
  Subscription late;
  int selfCalls = 0, lateCalls = 0;
  self = g.grid->observe(P::search, [&] {
    ++selfCalls;
    self.reset();                                             // ends itself while running
    g.grid->setSelection(7);                                  // writes another property
    late = g.grid->observe(P::search, [&] { ++lateCalls; });  // hears the next write only
  });
  g.grid->setSearch("a");
  g.grid->setSearch("b");
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(lateCalls, 1);
  EXPECT_EQ(g.grid->selection(), 7);

  // A token outliving its object is inert; an object outliving its token forgets it.
  Subscription orphan = g.grid->observe(P::rows, [] {});
  EXPECT_TRUE(orphan.isActive());
  g.grid.reset();
  EXPECT_FALSE(orphan.isActive());
  orphan.reset();
}

}  // namespace
}  // namespace vx

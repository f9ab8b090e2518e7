#include "Vellumrix/Model/GridState.h"

#include <numeric>

#include "TextKit/Text.h"
#include "VellumrixKit/Query/TableQuery.h"

namespace vx {
namespace {

bool sameRows(const SharedRows& a, const SharedRows& b) { return a == b || (a && b && *a == *b); }

}  // namespace

SharedRows makeSharedRows(RowList rows) { return std::make_shared<const RowList>(std::move(rows)); }

SharedRows allRowsOf(std::int64_t count) {
  RowList rows(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  std::iota(rows.begin(), rows.end(), 0);
  return makeSharedRows(std::move(rows));
}

void SearchIndexTask::whenDone(std::function<void(const Index&)> then) {
  if (done_) {
    then(index_);
  } else {
    waiting_.push_back(std::move(then));
  }
}

void SearchIndexTask::complete(Index index) {
  done_ = true;
  index_ = std::move(index);
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& then : waiting) then(index_);
}

void SearchIndexTask::replace(Index index) {
  if (done_ && index_ && index) index_ = std::move(index);
}

GridState::GridState(std::shared_ptr<Executor> executor, std::shared_ptr<const RecordTable> table, SharedRows rows)
    : executor_(std::move(executor)),
      table_(std::move(table)),
      baseRows_(rows ? rows : makeSharedRows({})),
      rows_(baseRows_) {}

void GridState::setBaseRows(SharedRows rows) {
  if (!rows) rows = makeSharedRows({});
  bool changed = !sameRows(baseRows_, rows);
  baseRows_ = std::move(rows);
  if (changed) notify(Property::baseRows);
}

void GridState::setSearch(std::string search) {
  if (!storeChanged(search_, std::move(search))) return;
  auto keep = weak_from_this().lock();
  notify(Property::search);
  refresh();
}

void GridState::setSort(std::optional<GridSort> sort) {
  if (!storeChanged(sort_, std::move(sort))) return;
  auto keep = weak_from_this().lock();
  notify(Property::sort);
  startRefresh(true);
}

void GridState::setFilter(std::optional<RecordFilter> filter) {
  if (!storeChanged(filter_, std::move(filter))) return;
  auto keep = weak_from_this().lock();
  notify(Property::filter);
  refresh();
}

void GridState::setSelection(std::optional<std::int64_t> selection) {
  if (storeChanged(selection_, selection)) notify(Property::selection);
}

void GridState::setWorking(bool working) {
  if (storeChanged(working_, working)) notify(Property::working);
}

void GridState::refresh() { startRefresh(false); }

void GridState::startRefresh(bool early) {
  auto keep = weak_from_this().lock();
  if (task_) task_->cancel();
  task_.reset();
  bool searching = !text::trim(search_).empty();
  if (!filter_ && !sort_ && !searching) {
    complete(baseRows_);
    return;
  }
  setWorking(true);
  auto task = std::make_shared<RefreshTask>();
  task_ = task;
  Query query{table_, baseRows_, filter_, search_, sort_, searching};
  Executor::Duration pause = table_->rowCount() > shortPauseRowLimit ? longPause : shortPause;
  // A sort comes from a click, not from typing: its rows are computed during the pause (when the
  // search needs no index still to build) and shown once the pause ends, as any other refresh's.
  std::shared_ptr<EarlyRows> ahead;
  SearchIndexTask::Index index = searching && indexTask_ && indexTask_->isDone() ? indexTask_->index() : nullptr;
  if (early && (!searching || index)) {
    ahead = std::make_shared<EarlyRows>();
    compute(task, query, std::move(index), ahead);
  }
  std::weak_ptr<GridState> weak = weak_from_this();
  executor_->postToMainAfter(pause, [weak, task, ahead, query = std::move(query)]() mutable {
    if (task->isCancelled()) return;
    auto grid = weak.lock();
    if (!grid) return;
    if (!ahead) {
      grid->afterPause(task, std::move(query));
      return;
    }
    ahead->paused = true;
    if (ahead->rows) grid->finish(task, std::move(*ahead->rows), ahead->searched);
  });
}

void GridState::afterPause(const std::shared_ptr<RefreshTask>& task, Query query) {
  if (!query.searching) {
    compute(task, std::move(query), nullptr);
    return;
  }
  std::weak_ptr<GridState> weak = weak_from_this();
  searchIndex()->whenDone([weak, task, query = std::move(query)](const SearchIndexTask::Index& index) mutable {
    if (task->isCancelled()) return;
    auto grid = weak.lock();
    if (!grid) return;
    index ? grid->compute(task, std::move(query), index) : grid->end(task);
  });
}

void GridState::compute(const std::shared_ptr<RefreshTask>& task, Query query, SearchIndexTask::Index index,
                        std::shared_ptr<EarlyRows> ahead) {
  std::weak_ptr<GridState> weak = weak_from_this();
  std::weak_ptr<Executor> executor = executor_;
  executor_->runInBackground(
      [weak, task, executor, ahead = std::move(ahead), query = std::move(query), index = std::move(index)] {
        SharedRows rows = makeSharedRows(computeRows(query, index.get(), task->token(), slicesOn(executor)));
        // Rows worked out from a file that changed meanwhile are not the file as shown. Asked here,
        // not on the window thread, where a share that stops answering would hold the window.
        if (query.table->checkOnDisk()) rows = nullptr;
        bool searched = index != nullptr;
        postToMain(executor, [weak, task, ahead, rows = std::move(rows), searched]() mutable {
          if (task->isCancelled()) return;
          if (ahead && !ahead->paused) {
            ahead->rows = std::move(rows);
            ahead->searched = searched;
            return;
          }
          if (auto grid = weak.lock()) grid->finish(task, std::move(rows), searched);
        });
      });
}

void GridState::finish(const std::shared_ptr<RefreshTask>& task, SharedRows rows, bool searched) {
  if (task_ != task) return;
  // No rows: the file changed meanwhile. The rows on screen stay; the document tells the change.
  if (!rows) return end(task);
  task_.reset();
  complete(std::move(rows));
  if (searched) packSearchIndex();
}

void GridState::end(const std::shared_ptr<RefreshTask>& task) {
  if (task_ != task) return;
  task_.reset();
  setWorking(false);
}

RowList GridState::computeRows(const Query& query, const SearchIndex* index, std::stop_token stop,
                               const RunSlices& run) {
  // Each step reads the list before it; the base list itself is never copied.
  const RowList* rows = query.baseRows.get();
  RowList result;
  if (query.filter) rows = &(result = query.filter->apply(*query.table, *rows, stop));
  if (stop.stop_requested()) return {};
  if (index) rows = &(result = TableQuery::search(*query.table, *index, *rows, query.search, stop, run));
  if (stop.stop_requested()) return {};
  if (query.sort)
    rows = &(result = TableQuery::sort(*query.table, *rows, query.sort->column, query.sort->ascending, stop, run));
  return rows == &result ? std::move(result) : *rows;
}

void GridState::complete(SharedRows rows) {
  auto keep = weak_from_this().lock();
  bool changed = !sameRows(rows_, rows);
  rows_ = std::move(rows);
  if (changed) notify(Property::rows);
  ++version_;
  notify(Property::version);
  setWorking(false);
}

std::shared_ptr<SearchIndexTask> GridState::searchIndex() {
  if (indexTask_) return indexTask_;
  auto task = std::make_shared<SearchIndexTask>();
  indexTask_ = task;
  std::weak_ptr<Executor> executor = executor_;
  executor_->runInBackground([task, executor, table = table_] {
    std::optional<SearchIndex> built = SearchIndex::make(*table, task->token(), slicesOn(executor));
    if (table->checkOnDisk()) built.reset();  // no index of bytes that are no longer the file
    SearchIndexTask::Index index = built ? std::make_shared<const SearchIndex>(std::move(*built)) : nullptr;
    postToMain(executor, [task, index = std::move(index)] { task->complete(index); });
  });
  return task;
}

// The first search reads the index as it was built, the fastest way; once its rows are shown the
// index is packed in the background, to a third of its memory, and the built one let go.
void GridState::packSearchIndex() {
  auto task = indexTask_;
  if (!task || !task->isDone() || !task->index() || task->index()->isPacked() || !task->claimPacking()) return;
  std::weak_ptr<Executor> executor = executor_;
  executor_->runInBackground([task, executor, built = task->index()]() mutable {
    std::optional<SearchIndex> packed = built->packed(task->token(), slicesOn(executor));
    if (!packed) return;
    auto index = std::make_shared<const SearchIndex>(std::move(*packed));
    postToMain(executor, [task, executor, index = std::move(index), built = std::move(built)]() mutable {
      task->replace(std::move(index));
      // Freeing the built texts gives back much memory, and takes a while: not on this thread.
      auto alive = executor.lock();
      if (!alive) return;
      alive->runInBackground([built = std::move(built)]() mutable {
        built.reset();
        query::releaseFreedPages();
      });
    });
  });
}

void GridState::cancelTasks() {
  if (task_) task_->cancel();
  if (indexTask_) indexTask_->cancel();
}

}  // namespace vx

#pragma once
// The rows a grid shows for one table: the base rows (every record, or those not deleted), the
// rows shown, and what the user asked for (a search text, a sort by one column, a record
// filter). Every real change of search, sort or filter starts a refresh: after a pause (60 ms,
// 250 ms above 20,000 rows) the rows are filtered, searched and sorted in the background and
// stored back on the main thread, unless a newer change made the result stale. The rows on
// screen stay until then. Row lists are shared, never copied on the main thread.
// Lives on the main thread; its background work holds it weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Vellumrix/Model/Executor.h"
#include "Vellumrix/Model/Observation.h"
#include "VellumrixKit/Query/RecordFilter.h"
#include "VellumrixKit/Query/SearchIndex.h"
#include "VellumrixKit/Table/RecordTable.h"

namespace vx {

// A row list shared between the grid, its documents, its background work and the exports.
using SharedRows = std::shared_ptr<const RowList>;
SharedRows makeSharedRows(RowList rows);
// 0, 1, …, count − 1.
SharedRows allRowsOf(std::int64_t count);

struct GridSort {
  std::int64_t column = 0;
  bool ascending = true;

  friend bool operator==(const GridSort&, const GridSort&) = default;
};

// The refresh running on a grid: cancelling it drops its result and stops its background work.
class RefreshTask {
 public:
  void cancel() { stop_.request_stop(); }
  bool isCancelled() const { return stop_.stop_requested(); }
  std::stop_token token() const { return stop_.get_token(); }

 private:
  std::stop_source stop_;
};

// The build of a grid's search index: made once, at the first search, shared by every later one.
class SearchIndexTask {
 public:
  using Index = std::shared_ptr<const SearchIndex>;

  void cancel() { stop_.request_stop(); }
  bool isCancelled() const { return stop_.stop_requested(); }
  std::stop_token token() const { return stop_.get_token(); }
  bool isDone() const { return done_; }
  // Once done: the index, or none when the build was cancelled.
  const Index& index() const { return index_; }

  // Runs `then` on the main thread with the result once the build is done (at once if it is).
  void whenDone(std::function<void(const Index&)> then);
  // Main thread: stores the result and runs the waiting continuations.
  void complete(Index index);
  // Main thread: the same texts held another way (packed) take the index's place.
  void replace(Index index);
  // True the first time only: the index is packed once.
  bool claimPacking() { return !std::exchange(packingClaimed_, true); }

 private:
  std::stop_source stop_;
  bool done_ = false;
  Index index_;
  bool packingClaimed_ = false;
  std::vector<std::function<void(const Index&)>> waiting_;
};

// The observable properties of a GridState.
enum class GridStateProperty { baseRows, rows, search, sort, filter, selection, working, version };

class GridState : public std::enable_shared_from_this<GridState>, public Observable<GridStateProperty> {
 public:
  using Property = GridStateProperty;

  // Tables of more rows than this pause 250 ms before computing, others 60 ms.
  static constexpr std::int64_t shortPauseRowLimit = 20'000;
  static constexpr Executor::Duration shortPause{60};
  static constexpr Executor::Duration longPause{250};

  // baseRows and rows both become `rows`; nothing searched, sorted, filtered or selected.
  GridState(std::shared_ptr<Executor> executor, std::shared_ptr<const RecordTable> table, SharedRows rows);
  GridState(const GridState&) = delete;
  GridState& operator=(const GridState&) = delete;

  const RecordTable& table() const { return *table_; }
  const std::shared_ptr<const RecordTable>& sharedTable() const { return table_; }

  const RowList& baseRows() const { return *baseRows_; }
  const SharedRows& sharedBaseRows() const { return baseRows_; }
  // Stores the rows before filter, search and sort (notifying on a change); the document that
  // writes them then runs refresh().
  void setBaseRows(SharedRows rows);

  // The rows shown, in display order; replaced only by a refresh.
  const RowList& rows() const { return *rows_; }
  const SharedRows& sharedRows() const { return rows_; }

  // The search field's text as typed; a different text refreshes.
  const std::string& search() const { return search_; }
  void setSearch(std::string search);
  // A different sort refreshes.
  const std::optional<GridSort>& sort() const { return sort_; }
  void setSort(std::optional<GridSort> sort);
  // A different filter refreshes.
  const std::optional<RecordFilter>& filter() const { return filter_; }
  void setFilter(std::optional<RecordFilter> filter);
  // The selected record as a row index into table(), not a position in rows().
  const std::optional<std::int64_t>& selection() const { return selection_; }
  void setSelection(std::optional<std::int64_t> selection);

  // True while a refresh computes rows.
  bool working() const { return working_; }
  // Raised each time a refresh completes, also when the rows did not change; every raise notifies.
  std::int64_t version() const { return version_; }

  // Recomputes the rows shown from the base rows: filter, then search, then sort.
  void refresh();
  // The search index's build, started on the first call.
  std::shared_ptr<SearchIndexTask> searchIndex();
  // The running refresh and the index build, for closing a file (which cancels both).
  const std::shared_ptr<RefreshTask>& task() const { return task_; }
  const std::shared_ptr<SearchIndexTask>& indexTask() const { return indexTask_; }
  void cancelTasks();

 private:
  struct Query {
    std::shared_ptr<const RecordTable> table;
    SharedRows baseRows;
    std::optional<RecordFilter> filter;
    std::string search;
    std::optional<GridSort> sort;
    bool searching = false;
  };

  // Rows computed while the refresh's pause still runs, kept until it ends.
  struct EarlyRows {
    bool paused = false;
    std::optional<SharedRows> rows;
    bool searched = false;
  };

  void startRefresh(bool early);
  void afterPause(const std::shared_ptr<RefreshTask>& task, Query query);
  void compute(const std::shared_ptr<RefreshTask>& task, Query query, SearchIndexTask::Index index,
               std::shared_ptr<EarlyRows> ahead = nullptr);
  void finish(const std::shared_ptr<RefreshTask>& task, SharedRows rows, bool searched);
  // Ends the refresh without new rows: the table's file changed, or no index was built.
  void end(const std::shared_ptr<RefreshTask>& task);
  static RowList computeRows(const Query& query, const SearchIndex* index, std::stop_token stop, const RunSlices& run);
  void complete(SharedRows rows);
  void packSearchIndex();
  void setWorking(bool working);

  std::shared_ptr<Executor> executor_;
  std::shared_ptr<const RecordTable> table_;
  SharedRows baseRows_;
  SharedRows rows_;
  std::string search_;
  std::optional<GridSort> sort_;
  std::optional<RecordFilter> filter_;
  std::optional<std::int64_t> selection_;
  bool working_ = false;
  std::int64_t version_ = 0;
  std::shared_ptr<RefreshTask> task_;
  std::shared_ptr<SearchIndexTask> indexTask_;
};

}  // namespace vx

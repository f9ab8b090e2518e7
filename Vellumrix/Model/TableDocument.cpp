#include "Vellumrix/Model/TableDocument.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace vx {

namespace {

// Reading the deletion flag of every record touches every page of the table, and on these
// machines each page costs far more than the byte read from it: a large table is scanned in
// slices on several threads. Each slice writes its records into its own part of both lists
// (touching fresh memory in parallel too); the live parts are then moved together.
constexpr std::int64_t recordsPerSlice = 1 << 17;
constexpr unsigned maxSliceThreads = 4;

void scanSlice(const DBFTable& table, std::int64_t begin, std::int64_t end, RowList& all, RowList& live,
               std::int64_t& liveCount) {
  std::int64_t kept = begin;
  for (std::int64_t r = begin; r < end; ++r) {
    all[static_cast<std::size_t>(r)] = r;
    if (!table.isDeleted(r)) live[static_cast<std::size_t>(kept++)] = r;
  }
  liveCount = kept - begin;
}

}  // namespace

LoadedTable LoadedTable::of(std::shared_ptr<const DBFTable> table) {
  std::int64_t count = table->recordCount();
  RowList all(static_cast<std::size_t>(count));
  RowList live(static_cast<std::size_t>(count));
  unsigned threads = static_cast<unsigned>(std::clamp<std::int64_t>(count / recordsPerSlice, 1, maxSliceThreads));
  threads = std::min(threads, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::int64_t> bounds, kept(threads);
  for (unsigned k = 0; k <= threads; ++k) bounds.push_back(count * k / threads);
  {
    std::vector<std::jthread> workers;
    for (unsigned k = 1; k < threads; ++k) {
      workers.emplace_back([&, k] { scanSlice(*table, bounds[k], bounds[k + 1], all, live, kept[k]); });
    }
    scanSlice(*table, bounds[0], bounds[1], all, live, kept[0]);
  }
  std::int64_t liveCount = kept[0];
  for (unsigned k = 1; k < threads; ++k) {
    auto from = live.begin() + bounds[k];
    std::move(from, from + kept[k], live.begin() + liveCount);
    liveCount += kept[k];
  }
  live.resize(static_cast<std::size_t>(liveCount));

  LoadedTable loaded;
  loaded.deleted = count - liveCount;
  loaded.allRecords = makeSharedRows(std::move(all));
  // Without deleted records both lists are one.
  loaded.liveRecords = loaded.deleted == 0 ? loaded.allRecords : makeSharedRows(std::move(live));
  loaded.table = std::move(table);
  return loaded;
}

TableDocument::TableDocument(std::shared_ptr<Executor> executor, LoadedTable loaded, bool showDeleted)
    : loaded_(std::move(loaded)), showDeleted_(showDeleted) {
  grid_ = std::make_shared<GridState>(std::move(executor), loaded_.table, loaded_.records(showDeleted));
}

void TableDocument::setQuestion(std::string question) {
  if (storeChanged(question_, std::move(question))) notify(Property::question);
}

void TableDocument::setShowDeleted(bool showDeleted) {
  if (!storeChanged(showDeleted_, showDeleted)) return;
  auto keep = weak_from_this().lock();
  std::shared_ptr<GridState> grid = grid_;
  notify(Property::showDeleted);
  grid->setBaseRows(loaded_.records(showDeleted));
  grid->refresh();
}

}  // namespace vx

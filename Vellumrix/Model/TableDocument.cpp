/*
 * Pairs a loaded table with its grid and watches whether its files change on disk. LoadedTable::of
 * does the walk over the records beforehand, so switching deleted records on or off only hands the
 * grid another ready list. The changed flag is raised on the main thread, after the grid's work
 * ends or after a background check posts back.
 */
#include "Vellumrix/Model/TableDocument.h"

namespace vx {

LoadedTable LoadedTable::of(std::shared_ptr<const DBFTable> table, const RunSlices& run) {
  DBFTable::RecordLists lists = table->recordLists(run);
  LoadedTable loaded;
  loaded.deleted = lists.deleted;
  loaded.allRecords = makeSharedRows(std::move(lists.all));
  // Without deleted records both lists are one.
  loaded.liveRecords = loaded.deleted == 0 ? loaded.allRecords : makeSharedRows(std::move(lists.live));
  loaded.table = std::move(table);
  return loaded;
}

TableDocument::TableDocument(std::shared_ptr<Executor> executor, LoadedTable loaded, bool showDeleted)
    : loaded_(std::move(loaded)), showDeleted_(showDeleted), executor_(std::move(executor)) {
  grid_ = std::make_shared<GridState>(executor_, loaded_.table, loaded_.records(showDeleted));
  // A sort, search or filter that met the change ends without rows: the document says why.
  gridWorking_ = grid_->observe(GridState::Property::working, [this] {
    if (!grid_->working()) checkForChange(false);
  });
}

void TableDocument::checkForChange(bool askFileSystem) {
  if (table().changedOnDisk()) {
    if (storeChanged(changedOnDisk_, true)) notify(Property::changedOnDisk);
    return;
  }
  if (!askFileSystem || asking_) return;
  asking_ = true;
  // The job holds document and executor weakly, so a slow check keeps neither alive; the table is
  // held strongly because the job uses it.
  std::weak_ptr<TableDocument> weak = weak_from_this();
  std::weak_ptr<Executor> executor = executor_;
  executor_->runInBackground([weak, executor, table = loaded_.table] {
    table->checkOnDisk();
    postToMain(executor, [weak] {
      if (auto doc = weak.lock()) {
        doc->asking_ = false;
        doc->checkForChange(false);
      }
    });
  });
}

void TableDocument::setQuestion(std::string question) {
  if (storeChanged(question_, std::move(question))) notify(Property::question);
}

void TableDocument::setShowDeleted(bool showDeleted) {
  if (!storeChanged(showDeleted_, showDeleted)) return;
  // An observer may release the last reference to this document during notify; keep holds it until
  // the grid has its new rows.
  auto keep = weak_from_this().lock();
  std::shared_ptr<GridState> grid = grid_;
  notify(Property::showDeleted);
  grid->setBaseRows(loaded_.records(showDeleted));
  grid->refresh();
}

}  // namespace vx

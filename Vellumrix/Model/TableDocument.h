#pragma once
// An opened dBase-family table with its grid, the question typed about it and its own
// show-deleted switch. Made by a load on the main thread; a reload makes a new one.

#include <cstdint>
#include <memory>
#include <string>

#include "Vellumrix/Model/GridState.h"
#include "Vellumrix/Model/Observation.h"
#include "VellumrixKit/DBF/DBFTable.h"

namespace vx {

// A table as its background read gives it back: the table, its deleted count and both base
// row lists, so that toggling deleted records never walks the records on the main thread.
struct LoadedTable {
  std::shared_ptr<const DBFTable> table;
  std::int64_t deleted = 0;
  SharedRows allRecords;   // every record
  SharedRows liveRecords;  // the records not marked deleted

  // Builds both lists (on the reading thread), in slices run by `run`.
  static LoadedTable of(std::shared_ptr<const DBFTable> table, const RunSlices& run = {});
  const SharedRows& records(bool includeDeleted) const { return includeDeleted ? allRecords : liveRecords; }
};

// The observable properties of a TableDocument.
enum class TableDocumentProperty { question, showDeleted, changedOnDisk };

class TableDocument : public std::enable_shared_from_this<TableDocument>, public Observable<TableDocumentProperty> {
 public:
  using Property = TableDocumentProperty;

  TableDocument(std::shared_ptr<Executor> executor, LoadedTable loaded, bool showDeleted);
  TableDocument(const TableDocument&) = delete;
  TableDocument& operator=(const TableDocument&) = delete;

  const DBFTable& table() const { return *loaded_.table; }
  const std::shared_ptr<const DBFTable>& sharedTable() const { return loaded_.table; }
  const std::shared_ptr<GridState>& grid() const { return grid_; }
  std::int64_t deletedCount() const { return loaded_.deleted; }

  // The question typed in the ask bar; writing it has no other effect.
  const std::string& question() const { return question_; }
  void setQuestion(std::string question);

  // Whether the grid's base rows include deleted records; a change swaps them and refreshes.
  bool showDeleted() const { return showDeleted_; }
  void setShowDeleted(bool showDeleted);

  // Whether the table's file (or its memo file) changed on disk after it was read; once true it
  // stays so until a reload replaces the document, which never happens on its own.
  bool changedOnDisk() const { return changedOnDisk_; }
  // Notes what the table's reads found; with `askFileSystem`, also compares the files' sizes and
  // dates with those read, in the background (a share that stops answering must not hold the
  // window), one question at a time. The view asks when it is shown and when its window becomes
  // active; every end of the grid's work and every paint of its rows looks at the reads.
  void checkForChange(bool askFileSystem);

 private:
  LoadedTable loaded_;
  std::shared_ptr<GridState> grid_;
  std::string question_;
  bool showDeleted_;
  bool changedOnDisk_ = false;
  bool asking_ = false;  // a question to the file system is under way
  std::shared_ptr<Executor> executor_;
  Subscription gridWorking_;
};

}  // namespace vx

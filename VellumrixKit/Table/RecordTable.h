#pragma once

#include <cstdint>
#include <vector>

#include "VellumrixKit/Table/CellValue.h"
#include "VellumrixKit/Table/ColumnInfo.h"

namespace vx {

// Row lists everywhere are indexes into one RecordTable, in display order.
using RowList = std::vector<std::int64_t>;

// What every opened table offers to the grid, the filters, the search, the sort, the asker
// and the writers. Callers pass only indexes below rowCount() and columns().size().
class RecordTable {
 public:
  virtual ~RecordTable() = default;

  virtual const std::vector<ColumnInfo>& columns() const = 0;
  virtual std::int64_t rowCount() const = 0;
  virtual CellValue cell(std::int64_t row, std::int64_t column) const = 0;

  // Same as cell(), into a cell whose buffers a hot loop reuses.
  virtual void cellInto(std::int64_t row, std::int64_t column, CellValue& out) const { out = cell(row, column); }

  std::vector<CellValue> cells(std::int64_t row) const;

  // Whether a file the cells are read from changed on disk after it was read, as far as is
  // known. Checking it costs no more than a cell.
  virtual bool changedOnDisk() const { return false; }
  // The same, also asking the file system whether the file's size or date differs.
  virtual bool checkOnDisk() const { return changedOnDisk(); }
};

}  // namespace vx

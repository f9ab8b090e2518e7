/*
 * Builds one-column tables, full row lists and text cells as input for tests.
 */
#pragma once

#include <numeric>
#include <string>
#include <vector>

#include "VellumrixKit/Table/MemoryTable.h"

namespace vx::testing {

// A table of one column holding the given cells, one a row.
inline MemoryTable singleColumn(ColumnKind kind, const std::vector<CellValue>& cells) {
  std::vector<std::vector<CellValue>> rows;
  // Each cell becomes a row of its own, so its index is its row number.
  for (const auto& cell : cells) rows.push_back({cell});
  return MemoryTable({ColumnInfo{"value", kind, ""}}, std::move(rows));
}

// Row numbers from 0 to rowCount() - 1; an empty table gives an empty list.
inline RowList allRows(const RecordTable& table) {
  RowList rows(static_cast<std::size_t>(table.rowCount()));
  std::iota(rows.begin(), rows.end(), 0);
  return rows;
}

inline std::vector<CellValue> texts(const std::vector<std::string>& values) {
  std::vector<CellValue> cells;
  for (const auto& v : values) cells.push_back(CellValue::ofText(v));
  return cells;
}

}  // namespace vx::testing

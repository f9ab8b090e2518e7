/*
 * Keeps columns and rows in vectors and serves them through the RecordTable interface; rows come
 * in through the constructor or addRow(). Row widths are not checked on entry, so reading a cell
 * copes with short rows.
 */
#pragma once

#include "VellumrixKit/Table/RecordTable.h"

#include <vector>

namespace vx {

// A RecordTable held in memory; for tests and small derived tables.
class MemoryTable final : public RecordTable {
 public:
  MemoryTable() = default;
  MemoryTable(std::vector<ColumnInfo> columns, std::vector<std::vector<CellValue>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}

  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return static_cast<std::int64_t>(rows_.size()); }
  CellValue cell(std::int64_t row, std::int64_t column) const override {
    // at() throws std::out_of_range for a row outside the table, while a column past the end of a
    // short row reads as null.
    const auto& r = rows_.at(static_cast<std::size_t>(row));
    return static_cast<std::size_t>(column) < r.size() ? r[static_cast<std::size_t>(column)] : CellValue::null();
  }

  void addRow(std::vector<CellValue> row) { rows_.push_back(std::move(row)); }

 private:
  std::vector<ColumnInfo> columns_;
  std::vector<std::vector<CellValue>> rows_;
};

}  // namespace vx

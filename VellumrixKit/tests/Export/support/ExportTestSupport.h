#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "TestSupport/Command.h"
#include "TestSupport/TempFolder.h"
#include "VellumrixKit/Table/RecordTable.h"

namespace vx::testing {

inline ColumnInfo column(std::string name, ColumnKind kind) { return ColumnInfo{std::move(name), kind, ""}; }

// A table of `rows` rows and one integer column whose cell is the row number; cheap to make
// at a million rows.
class CountingTable final : public RecordTable {
 public:
  explicit CountingTable(std::int64_t rows) : rows_(rows) {}
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return rows_; }
  CellValue cell(std::int64_t row, std::int64_t) const override { return CellValue::ofInteger(row); }

 private:
  std::int64_t rows_;
  std::vector<ColumnInfo> columns_{ColumnInfo{"n", ColumnKind::integer, ""}};
};

}  // namespace vx::testing

/*
 * Provides one fixed in-memory table, and the list of its row numbers, for fuzz targets that need
 * data to work on. A set of awkward values is spread over columns of all kinds. Table and list are
 * each built once on first use and then shared read-only, so repeated inputs meet the same data at
 * no further cost.
 */
#include "fuzz/support/SampleTable.h"

#include <cstdint>
#include <limits>
#include <numeric>

namespace vx::fuzz {

namespace {

// Mixes ordinary values with extremes: non-finite numbers, both integer limits, impossible dates,
// and times just outside or at the end of a day.
std::vector<CellValue> sampleCells() {
  constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
  constexpr auto infinity = std::numeric_limits<double>::infinity();
  return {
      CellValue::null(),
      CellValue::ofText(""),
      CellValue::ofText("Zoë Ärger 12,50 \xEF\xBF\xBD"),
      CellValue::ofText("2024-02-29"),
      CellValue::ofText("yes"),
      CellValue::ofNumber(-1250.5, "-1250.50"),
      CellValue::ofNumber(nan, "nan"),
      CellValue::ofNumber(infinity, "1e999"),
      CellValue::ofInteger(std::numeric_limits<std::int64_t>::min()),
      CellValue::ofInteger(std::numeric_limits<std::int64_t>::max()),
      CellValue::ofDate(DayDate{2024, 2, 29}),
      CellValue::ofDate(DayDate{0, 13, 32}),
      CellValue::ofDateTime(DayDate{1899, 12, 30}, 86'399'999),
      CellValue::ofDateTime(DayDate{9999, 12, 31}, -1),
      CellValue::ofBool(true),
      CellValue::ofBinary(4096),
      CellValue::ofUnreadable("memo"),
  };
}

MemoryTable buildTable() {
  std::vector<ColumnInfo> columns;
  for (const auto kind : allColumnKinds) columns.push_back({std::string(rawValue(kind)), kind, ""});
  std::vector<std::vector<CellValue>> rows;
  // Repeats one value across the whole row, so each value meets each column kind, including kinds
  // it does not match.
  for (const auto& cell : sampleCells()) rows.emplace_back(columns.size(), cell);
  return MemoryTable(std::move(columns), std::move(rows));
}

}  // namespace

const MemoryTable& sampleTable() {
  static const MemoryTable table = buildTable();
  return table;
}

const RowList& sampleRows() {
  static const RowList rows = [] {
    RowList all(static_cast<std::size_t>(sampleTable().rowCount()));
    // Numbers the rows from 0 upwards, so the list selects the whole table in its own order.
    std::iota(all.begin(), all.end(), 0);
    return all;
  }();
  return rows;
}

}  // namespace vx::fuzz

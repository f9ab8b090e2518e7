#pragma once
// The column sort behind TableQuery::sort.

#include <cstdint>
#include <optional>
#include <stop_token>

#include "VellumrixKit/Query/RunSlices.h"
#include "VellumrixKit/Table/RecordTable.h"

namespace vx::query {

// Thrown out of a sort whose stop was seen between comparisons.
struct SortCancelled {};

// Counts comparisons and looks at stop before every 65,536th. Throwing out of std::sort leaves
// only the sort's own scratch half sorted, and the caller drops that scratch.
struct ComparisonBudget {
  std::stop_token stop;
  std::uint64_t count = 0;

  void spend() {
    if ((count++ & 0xFFFF) == 0xFFFF && stop.stop_requested()) throw SortCancelled{};
  }
};

// The rows in CellValue's order of their cells in column, ties in incoming order; none when
// stop was seen while reading cells (before every 4096th position). The cells are read and
// their keys made in slices through run. Throws SortCancelled.
std::optional<RowList> sortRows(const RecordTable& table, const RowList& rows, std::int64_t column, bool ascending,
                                ComparisonBudget& budget, const RunSlices& run = {});

}  // namespace vx::query

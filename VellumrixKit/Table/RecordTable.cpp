/*
 * Builds a whole row from cell() calls, one value per column in column order.
 */
#include "VellumrixKit/Table/RecordTable.h"

namespace vx {

std::vector<CellValue> RecordTable::cells(std::int64_t row) const {
  std::vector<CellValue> out;
  const auto count = static_cast<std::int64_t>(columns().size());
  out.reserve(static_cast<std::size_t>(count));
  for (std::int64_t c = 0; c < count; ++c) out.push_back(cell(row, c));
  return out;
}

}  // namespace vx

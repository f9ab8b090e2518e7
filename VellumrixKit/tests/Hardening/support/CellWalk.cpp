/*
 * Walks a table row by row through one reused CellValue, so that each cell gets decoded, and
 * counts the texts that fail the UTF-8 check; an empty table gives 0.
 */
#include "support/CellWalk.h"

#include "TextKit/Text.h"

namespace vx::hardening {

std::int64_t decodeEveryCell(const RecordTable& table) {
  std::int64_t invalid = 0;
  const auto columnCount = static_cast<std::int64_t>(table.columns().size());
  CellValue cell;
  for (std::int64_t row = 0; row < table.rowCount(); ++row)
    for (std::int64_t column = 0; column < columnCount; ++column) {
      table.cellInto(row, column, cell);
      if (!text::isValidUTF8(cell.text())) ++invalid;
    }
  return invalid;
}

}  // namespace vx::hardening

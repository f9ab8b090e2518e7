/*
 * Cuts one fuzz input into several parts and forces a table to decode all its cells. The parts are
 * views into the caller's bytes, so they are valid only as long as that buffer.
 */
#include "fuzz/support/FuzzInput.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "TextKit/Text.h"

namespace vx::fuzz {

// With a count of 2, "a|VX-SPLIT|b|VX-SPLIT|c" gives "a" and "b|VX-SPLIT|c"; with 3 or more, the
// parts are "a", "b" and "c", then empty views.
std::vector<std::string_view> splitInput(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const auto at = rest.find(splitMarker);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + splitMarker.size());
  }
  parts.push_back(rest);
  parts.resize(count);
  return parts;
}

std::uint64_t decodeEveryCell(const RecordTable& table) {
  const auto columnCount = static_cast<std::int64_t>(table.columns().size());
  const auto rowCount = table.rowCount();
  std::uint64_t digest = 0;
  CellValue cell;
  std::string text;
  for (std::int64_t row = 0; row < rowCount; ++row) {
    for (std::int64_t column = 0; column < columnCount; ++column) {
      // The cell and text are reused across the table; the text must be cleared because appendText
      // adds to it.
      table.cellInto(row, column, cell);
      text.clear();
      cell.appendText(text);
      // Every text leaving a reader is UTF-8; bytes that do not decode became U+FFFD.
      if (!vx::text::isValidUTF8(text) || !vx::text::isValidUTF8(cell.string())) std::abort();
      digest = digest * 31 + std::hash<std::string>{}(text) + std::hash<CellValue>{}(cell);
    }
  }
  return digest;
}

}  // namespace vx::fuzz

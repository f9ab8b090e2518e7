#pragma once
// Text preparation shared by the record filter, the search index and the search.

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VellumrixKit/Table/RecordTable.h"

namespace vx::query {

// Loops over rows look for a stop request before every position that is a multiple of this.
inline constexpr std::size_t cancellationStride = 4096;

// Whether the loop at position must give up: a multiple of the stride with stop requested.
inline bool stopSeenAt(std::size_t position, const std::stop_token& stop) {
  return position % cancellationStride == 0 && stop.stop_requested();
}

// The cell's core text; refers to the cell's own text where it has one, else to scratch.
std::string_view coreText(const CellValue& cell, std::string& scratch);

// Trimmed, then folded, into out (replacing what it held).
void trimFoldInto(std::string_view text, std::string& out);
std::string trimFold(std::string_view text);

// The words of a search text: pieces between white space (by the Unicode property, line
// breaks included), folded. A word never holds white space.
std::vector<std::string> foldedWords(std::string_view text);

// The first place where needle occurs in text as a plain substring, or nullptr.
const char* findBytes(std::string_view text, std::string_view needle);

// Whether text holds every word as a plain substring.
bool containsAll(std::string_view text, const std::vector<std::string>& words);

// Appends the core texts of a row's cells joined with U+001F, which no typed word holds, so
// a word never matches across two cells.
void appendRowText(const RecordTable& table, std::int64_t row, std::int64_t columnCount, CellValue& cell,
                   std::string& out);

}  // namespace vx::query

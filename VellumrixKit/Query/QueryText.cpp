#include "VellumrixKit/Query/QueryText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>

#include "TextKit/Text.h"

namespace vx::query {

std::string_view coreText(const CellValue& cell, std::string& scratch) {
  if (cell.kind() == CellValue::Kind::text || cell.kind() == CellValue::Kind::number) return cell.string();
  scratch.clear();
  cell.appendText(scratch);
  return scratch;
}

void trimFoldInto(std::string_view text, std::string& out) {
  out.clear();
  text::foldAppend(text::trim(text), out);
}

std::string trimFold(std::string_view text) {
  std::string out;
  trimFoldInto(text, out);
  return out;
}

std::vector<std::string> foldedWords(std::string_view text) {
  std::vector<std::string> words;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  int32_t wordStart = -1;
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, length, c);
    bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && wordStart >= 0) {
      words.push_back(text::fold(text.substr(wordStart, start - wordStart)));
      wordStart = -1;
    } else if (!space && wordStart < 0) {
      wordStart = start;
    }
  }
  if (wordStart >= 0) words.push_back(text::fold(text.substr(wordStart)));
  return words;
}

bool containsAll(std::string_view text, const std::vector<std::string>& words) {
  for (const auto& word : words) {
    if (word.empty()) continue;
    if (!memmem(text.data(), text.size(), word.data(), word.size())) return false;
  }
  return true;
}

void appendRowText(const RecordTable& table, std::int64_t row, std::int64_t columnCount, CellValue& cell,
                   std::string& out) {
  for (std::int64_t column = 0; column < columnCount; ++column) {
    if (column > 0) out.push_back('\x1F');
    table.cellInto(row, column, cell);
    cell.appendText(out);
  }
}

}  // namespace vx::query

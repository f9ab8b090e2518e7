#include "VellumrixKit/Query/SearchIndex.h"

#include "TextKit/Text.h"
#include "VellumrixKit/Query/QueryText.h"

namespace vx {
namespace {

// Rows read before the text's final size is guessed from them.
constexpr std::int64_t sampleRows = 1024;

// Folds the row's cells straight from their texts into out, without gathering the row first.
// A row with a code point that folds only with its neighbours leaves out as it was: false.
bool foldRowEach(const RecordTable& table, std::int64_t row, std::int64_t columnCount, CellValue& cell,
                 std::string& scratch, std::string& out) {
  const std::size_t start = out.size();
  for (std::int64_t column = 0; column < columnCount; ++column) {
    if (column > 0) out.push_back('\x1F');
    table.cellInto(row, column, cell);
    if (!text::foldAppendEach(query::coreText(cell, scratch), out)) {
      out.resize(start);
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<SearchIndex> SearchIndex::make(const RecordTable& table, std::stop_token stop) {
  return buildLookingAt(table, &stop);
}

SearchIndex SearchIndex::build(const RecordTable& table) { return *buildLookingAt(table, nullptr); }

std::optional<SearchIndex> SearchIndex::buildLookingAt(const RecordTable& table, const std::stop_token* stop) {
  auto columnCount = static_cast<std::int64_t>(table.columns().size());
  std::int64_t rowCount = std::max<std::int64_t>(table.rowCount(), 0);
  SearchIndex index;
  index.offsets_.reserve(static_cast<std::size_t>(rowCount) + 1);
  CellValue cell;
  std::string row, scratch;
  for (std::int64_t r = 0; r < rowCount; ++r) {
    if (stop && query::stopSeenAt(static_cast<std::size_t>(r), *stop)) return std::nullopt;
    if (r == sampleRows) {
      // Growing a large string by doubling copies it and touches every page again; one
      // generous guess, made from the first rows, keeps the copies away.
      auto guess = index.text_.size() / sampleRows * static_cast<std::size_t>(rowCount);
      index.text_.reserve(guess + guess / 8);
    }
    if (!foldRowEach(table, r, columnCount, cell, scratch, index.text_)) {
      row.clear();
      query::appendRowText(table, r, columnCount, cell, row);
      text::foldAppend(row, index.text_);
    }
    index.offsets_.push_back(index.text_.size());
  }
  return index;
}

}  // namespace vx

#include "VellumrixKit/Query/SearchIndex.h"

#include "TextKit/Text.h"
#include "VellumrixKit/Query/QueryText.h"

namespace vx {
namespace {

// Rows read before the text's final size is guessed from them.
constexpr std::int64_t sampleRows = 1024;

// The longest prefix of at most limit bytes that ends at a UTF-8 character boundary.
std::size_t utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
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
  std::string row;
  for (std::int64_t r = 0; r < rowCount; ++r) {
    if (stop && query::stopSeenAt(static_cast<std::size_t>(r), *stop)) return std::nullopt;
    if (r == sampleRows) {
      // Growing a large string by doubling copies it and touches every page again; one
      // generous guess, made from the first rows, keeps the copies away.
      auto guess = index.text_.size() / sampleRows * static_cast<std::size_t>(rowCount);
      index.text_.reserve(guess + guess / 8);
    }
    // The row goes into the index as it is and, being ASCII in most tables, is folded there;
    // any other row is folded whole from a copy.
    std::size_t start = index.text_.size();
    query::appendRowText(table, r, columnCount, cell, index.text_);
    if (!text::foldASCIIInPlace(index.text_.data() + start, index.text_.size() - start)) {
      row.assign(index.text_, start);
      index.text_.resize(start);
      text::foldAppend(row, index.text_);
    }
    std::string_view folded = std::string_view(index.text_).substr(start);
    if (folded.size() > maxRowText) {
      index.text_.resize(start + utf8Prefix(folded, maxRowText));
      index.cutRows_.push_back(r);
    }
    index.offsets_.push_back(index.text_.size());
  }
  return index;
}

}  // namespace vx

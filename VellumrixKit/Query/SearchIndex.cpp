#include "VellumrixKit/Query/SearchIndex.h"

#include <atomic>
#include <cstring>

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

// The texts of one slice of rows, before they join the others.
struct Part {
  std::string text;
  std::vector<std::uint64_t> ends;  // of each row's text in `text`
  std::vector<std::int64_t> cutRows;
};

// Fills part with rows [begin, end); false when stop was seen.
bool fillPart(const RecordTable& table, std::int64_t begin, std::int64_t end, const std::stop_token* stop, Part& part) {
  auto columnCount = static_cast<std::int64_t>(table.columns().size());
  part.ends.reserve(static_cast<std::size_t>(end - begin));
  CellValue cell;
  std::string row;
  std::string& text = part.text;
  for (std::int64_t r = begin; r < end; ++r) {
    if (stop && query::stopSeenAt(static_cast<std::size_t>(r), *stop)) return false;
    if (r - begin == sampleRows) {
      // Growing a large string by doubling copies it and touches every page again; one
      // generous guess, made from the first rows, keeps the copies away.
      auto guess = text.size() / sampleRows * static_cast<std::size_t>(end - begin);
      text.reserve(guess + guess / 8);
    }
    // The row goes into the index as it is and, being ASCII in most tables, is folded there;
    // any other row is folded whole from a copy.
    std::size_t start = text.size();
    query::appendRowText(table, r, columnCount, cell, text);
    if (!text::foldASCIIInPlace(text.data() + start, text.size() - start)) {
      row.assign(text, start);
      text.resize(start);
      text::foldAppend(row, text);
    }
    std::string_view folded = std::string_view(text).substr(start);
    if (folded.size() > SearchIndex::maxRowText) {
      text.resize(start + utf8Prefix(folded, SearchIndex::maxRowText));
      part.cutRows.push_back(r);
    }
    part.ends.push_back(text.size());
  }
  return true;
}

}  // namespace

std::optional<SearchIndex> SearchIndex::make(const RecordTable& table, std::stop_token stop, const RunSlices& run) {
  return buildLookingAt(table, &stop, run);
}

SearchIndex SearchIndex::build(const RecordTable& table, const RunSlices& run) {
  return *buildLookingAt(table, nullptr, run);
}

SearchIndex::SearchIndex(const SearchIndex& other)
    : text_(std::make_unique_for_overwrite<char[]>(other.textSize_)),
      textSize_(other.textSize_),
      offsets_(other.offsets_),
      cutRows_(other.cutRows_) {
  if (textSize_ > 0) std::memcpy(text_.get(), other.text_.get(), textSize_);
}

SearchIndex& SearchIndex::operator=(const SearchIndex& other) {
  if (this != &other) *this = SearchIndex(other);
  return *this;
}

bool operator==(const SearchIndex& a, const SearchIndex& b) {
  return a.allText() == b.allText() && a.offsets_ == b.offsets_ && a.cutRows_ == b.cutRows_;
}

std::optional<SearchIndex> SearchIndex::buildLookingAt(const RecordTable& table, const std::stop_token* stop,
                                                       const RunSlices& run) {
  query::RowSlices slices(table.rowCount());
  std::vector<Part> parts(slices.count());
  std::atomic<bool> stopped = false;
  query::runSlices(run, slices.count(), [&](std::size_t i) {
    if (stopped.load(std::memory_order_relaxed)) return;
    if (!fillPart(table, slices.begin(i), slices.end(i), stop, parts[i])) stopped = true;
  });
  if (stopped) return std::nullopt;

  // The parts are joined in row order, each copied into place and let go at once, so that the
  // texts are held about once, not twice.
  std::vector<std::uint64_t> starts(parts.size() + 1, 0);
  for (std::size_t i = 0; i < parts.size(); ++i) starts[i + 1] = starts[i] + parts[i].text.size();
  SearchIndex index;
  index.textSize_ = starts.back();
  index.text_ = std::make_unique_for_overwrite<char[]>(index.textSize_);
  index.offsets_.resize(static_cast<std::size_t>(slices.end(slices.count() - 1)) + 1);
  query::runSlices(run, parts.size(), [&](std::size_t i) {
    Part& part = parts[i];
    if (!part.text.empty()) std::memcpy(index.text_.get() + starts[i], part.text.data(), part.text.size());
    std::string().swap(part.text);
    auto* offset = index.offsets_.data() + slices.begin(i) + 1;
    for (std::uint64_t end : part.ends) *offset++ = starts[i] + end;
    std::vector<std::uint64_t>().swap(part.ends);
  });
  for (const Part& part : parts) index.cutRows_.insert(index.cutRows_.end(), part.cutRows.begin(), part.cutRows.end());
  if (parts.size() > 1) query::releaseFreedPages();
  return index;
}

}  // namespace vx

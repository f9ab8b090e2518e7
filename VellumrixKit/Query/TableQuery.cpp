#include "VellumrixKit/Query/TableQuery.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "TextKit/Text.h"
#include "VellumrixKit/Query/ColumnSort.h"
#include "VellumrixKit/Query/QueryText.h"

namespace vx::TableQuery {
namespace {

// Lists at least this share of the index are searched in one pass over the index's text.
constexpr std::size_t wholeTextShare = 16;

// The index row holding byte offset at, searching forward from row.
std::int64_t rowAt(const std::vector<std::uint64_t>& offsets, std::int64_t row, std::uint64_t at) {
  for (int step = 0; step < 8; ++step, ++row) {
    if (offsets[row + 1] > at) return row;
  }
  auto next = std::upper_bound(offsets.begin() + row + 1, offsets.end(), at);
  return static_cast<std::int64_t>(next - offsets.begin()) - 1;
}

// Flags holds[row] for each index row in [begin, end) whose text holds word, found in one pass
// over those rows' text: a few long scans are much faster than a short one for every row.
void rowsHolding(const SearchIndex& index, std::string_view word, std::int64_t begin, std::int64_t end,
                 std::uint8_t* holds) {
  std::fill(holds + begin, holds + end, 0);
  std::string_view all = index.allText();
  const auto& offsets = index.offsets();
  std::uint64_t from = offsets[begin];
  const std::uint64_t last = offsets[end];
  std::int64_t row = begin;
  while (from < last) {
    const char* found = query::findBytes(all.substr(from, last - from), word);
    if (!found) break;
    auto at = static_cast<std::uint64_t>(found - all.data());
    row = rowAt(offsets, row, at);
    // A hit running past its row's end joins two rows' texts; no later start in the row fits.
    if (at + word.size() <= offsets[row + 1]) holds[row] = 1;
    from = offsets[row + 1];
  }
}

// Flags for the rows that may hold every word: in each slice of the index, words are scanned
// for, longest first, until few rows remain; the survivors are checked one by one.
std::vector<std::uint8_t> candidateRows(const SearchIndex& index, std::vector<std::string> words,
                                        const RunSlices& run) {
  std::stable_sort(words.begin(), words.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  auto count = static_cast<std::size_t>(index.count());
  std::vector<std::uint8_t> candidates(count), holding(count);
  query::RowSlices slices(index.count());
  query::runSlices(run, slices.count(), [&](std::size_t i) {
    std::int64_t begin = slices.begin(i), end = slices.end(i);
    auto few = (end - begin) / static_cast<std::int64_t>(wholeTextShare);
    rowsHolding(index, words[0], begin, end, candidates.data());
    for (std::size_t w = 1; w < words.size(); ++w) {
      if (std::count(candidates.begin() + begin, candidates.begin() + end, 1) <= few) break;
      rowsHolding(index, words[w], begin, end, holding.data());
      for (std::int64_t row = begin; row < end; ++row) candidates[row] &= holding[row];
    }
  });
  return candidates;
}

// Reads a row's cells, joins and folds them, and tests the whole text for every word.
class CellReader {
 public:
  explicit CellReader(const RecordTable& table)
      : table_(table), columnCount_(static_cast<std::int64_t>(table.columns().size())) {}

  bool holdsAll(std::int64_t row, const std::vector<std::string>& words) {
    joined_.clear();
    query::appendRowText(table_, row, columnCount_, cell_, joined_);
    folded_.clear();
    text::foldAppend(joined_, folded_);
    return query::containsAll(folded_, words);
  }

 private:
  const RecordTable& table_;
  std::int64_t columnCount_;
  CellValue cell_;
  std::string joined_, folded_;
};

}  // namespace

RowList search(const RecordTable& table, const SearchIndex& index, const RowList& rows, std::string_view searchText,
               std::stop_token stop, const RunSlices& run) {
  auto words = query::foldedWords(searchText);
  if (words.empty()) return rows;
  std::vector<std::uint8_t> candidates;
  if (rows.size() >= static_cast<std::size_t>(index.count()) / wholeTextShare) {
    candidates = candidateRows(index, words, run);
  }
  query::RowSlices slices(static_cast<std::int64_t>(rows.size()));
  std::vector<RowList> kept(slices.count());
  std::atomic<bool> stopped = false;
  query::runSlices(run, slices.count(), [&](std::size_t i) {
    CellReader cells(table);
    for (auto position = static_cast<std::size_t>(slices.begin(i)); position < static_cast<std::size_t>(slices.end(i));
         ++position) {
      if (stopped.load(std::memory_order_relaxed) || query::stopSeenAt(position, stop)) {
        stopped = true;
        return;
      }
      std::int64_t row = rows[position];
      if (row < 0 || row >= index.count()) continue;
      // A cut row's kept part may lack a word that its full text holds.
      if (!candidates.empty() && !candidates[row] && !index.isCut(row)) continue;
      if (query::containsAll(index.text(row), words) || (index.isCut(row) && cells.holdsAll(row, words))) {
        kept[i].push_back(row);
      }
    }
  });
  if (stopped) return {};
  if (kept.size() == 1) return std::move(kept[0]);
  RowList all;
  std::size_t total = 0;
  for (const RowList& part : kept) total += part.size();
  all.reserve(total);
  for (const RowList& part : kept) all.insert(all.end(), part.begin(), part.end());
  return all;
}

RowList searchCells(const RecordTable& table, const RowList& rows, std::string_view searchText) {
  auto words = query::foldedWords(searchText);
  if (words.empty()) return rows;
  CellReader cells(table);
  RowList kept;
  for (std::int64_t row : rows) {
    if (cells.holdsAll(row, words)) kept.push_back(row);
  }
  return kept;
}

RowList sort(const RecordTable& table, const RowList& rows, std::int64_t column, bool ascending, std::stop_token stop,
             const RunSlices& run) {
  if (column < 0 || column >= static_cast<std::int64_t>(table.columns().size())) return rows;
  query::ComparisonBudget budget{std::move(stop)};
  try {
    return query::sortRows(table, rows, column, ascending, budget, run).value_or(RowList{});
  } catch (const query::SortCancelled&) {
    return {};
  }
}

}  // namespace vx::TableQuery

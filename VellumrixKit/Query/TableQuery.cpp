#include "VellumrixKit/Query/TableQuery.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>

#include "TextKit/Text.h"
#include "VellumrixKit/Query/ColumnSort.h"
#include "VellumrixKit/Query/QueryText.h"

namespace vx::TableQuery {
namespace {

// Lists at least this share of the index are searched in every block of the index; a shorter one
// only in the blocks holding its rows. Within a block, words are scanned for until this share
// of its rows remains; those are checked one by one.
constexpr std::size_t wholeTextShare = 16;

// Blocks a slice of a search reads before it looks for a stop request again.
constexpr std::size_t blocksPerStopLook = 16;

// The block's row holding byte offset at, searching forward from row.
std::size_t rowAt(std::span<const std::uint32_t> ends, std::size_t row, std::uint64_t at) {
  for (int step = 0; step < 8 && row < ends.size(); ++step, ++row) {
    if (ends[row] > at) return row;
  }
  return static_cast<std::size_t>(std::upper_bound(ends.begin() + static_cast<std::ptrdiff_t>(row), ends.end(), at) -
                                  ends.begin());
}

// Flags holds[row] for each of the block's rows whose text holds word, found in one pass over
// the block's text: a few long scans are much faster than a short one for every row.
void rowsHolding(std::string_view text, std::span<const std::uint32_t> ends, std::string_view word,
                 std::uint8_t* holds) {
  std::fill(holds, holds + ends.size(), 0);
  std::uint64_t from = 0;
  std::size_t row = 0;
  while (from < text.size()) {
    const char* found = query::findBytes(text.substr(from), word);
    if (!found) break;
    auto at = static_cast<std::uint64_t>(found - text.data());
    row = rowAt(ends, row, at);
    // A hit running past its row's end joins two rows' texts; no later start in the row fits.
    if (at + word.size() <= ends[row]) holds[row] = 1;
    from = ends[row];
  }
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
  std::stable_sort(words.begin(), words.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  const std::int64_t count = index.count();
  std::vector<std::uint8_t> wanted(index.blockCount(), 0);
  if (rows.size() >= static_cast<std::size_t>(count) / wholeTextShare) {
    std::fill(wanted.begin(), wanted.end(), 1);
  } else {
    for (std::int64_t row : rows) {
      if (row >= 0 && row < count) wanted[index.blockOf(row)] = 1;
    }
  }

  // Every wanted block's rows whose text matches, flagged by row; a cut row whose kept part does
  // not is flagged for its cells to be read, which only a listed row deserves.
  constexpr std::uint8_t matched = 1, readCells = 2;
  std::vector<std::uint8_t> matches(static_cast<std::size_t>(count), 0);
  constexpr std::size_t maxSlices = 64;
  const std::size_t blocks = index.blockCount();
  const std::size_t sliceCount = std::max<std::size_t>(std::min(blocks, maxSlices), 1);
  std::atomic<bool> stopped = false;
  query::runSlices(run, sliceCount, [&](std::size_t slice) {
    SearchIndex::Reader reader(index);
    std::vector<std::uint8_t> candidates, holding;
    std::size_t first = blocks * slice / sliceCount, last = blocks * (slice + 1) / sliceCount;
    for (std::size_t block = first; block < last; ++block) {
      if ((block - first) % blocksPerStopLook == 0 && (stopped.load(std::memory_order_relaxed) || stop.stop_requested())) {
        stopped = true;
        return;
      }
      if (!wanted[block]) continue;
      std::string_view text = reader.block(block);
      auto ends = index.blockEnds(block);
      std::size_t n = ends.size();
      candidates.resize(n);
      holding.resize(n);
      rowsHolding(text, ends, words[0], candidates.data());
      for (std::size_t w = 1; w < words.size(); ++w) {
        if (static_cast<std::size_t>(std::count(candidates.begin(), candidates.end(), 1)) <= n / wholeTextShare) break;
        rowsHolding(text, ends, words[w], holding.data());
        for (std::size_t i = 0; i < n; ++i) candidates[i] &= holding[i];
      }
      std::int64_t firstRow = index.blockFirstRow(block);
      for (std::size_t i = 0; i < n; ++i) {
        std::int64_t row = firstRow + static_cast<std::int64_t>(i);
        bool cut = index.isCut(row);
        if (!candidates[i] && !cut) continue;
        std::size_t start = i == 0 ? 0 : ends[i - 1];
        if (candidates[i] && query::containsAll(text.substr(start, ends[i] - start), words)) {
          matches[static_cast<std::size_t>(row)] = matched;
        } else if (cut) {
          // A cut row's kept part may lack a word that its full text holds.
          matches[static_cast<std::size_t>(row)] = readCells;
        }
      }
    }
  });
  if (stopped || stop.stop_requested()) return {};

  query::RowSlices slices(static_cast<std::int64_t>(rows.size()));
  std::vector<RowList> kept(slices.count());
  query::runSlices(run, slices.count(), [&](std::size_t i) {
    CellReader cells(table);
    for (auto position = static_cast<std::size_t>(slices.begin(i)); position < static_cast<std::size_t>(slices.end(i));
         ++position) {
      std::int64_t row = rows[position];
      if (row < 0 || row >= count) continue;
      std::uint8_t match = matches[static_cast<std::size_t>(row)];
      if (match == matched || (match == readCells && cells.holdsAll(row, words))) kept[i].push_back(row);
    }
  });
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

#include "VellumrixKit/Query/TableQuery.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "TextKit/Text.h"
#include "VellumrixKit/Query/QueryText.h"

namespace vx::TableQuery {
namespace {

constexpr std::size_t cancellationStride = 4096;
// Lists at least this share of the index are searched in one pass over the index's text.
constexpr std::size_t wholeTextShare = 16;

// ---- search ----

// The index row holding byte offset at, searching forward from row.
std::int64_t rowAt(const std::vector<std::uint64_t>& offsets, std::int64_t row, std::uint64_t at) {
  for (int step = 0; step < 8; ++step, ++row) {
    if (offsets[row + 1] > at) return row;
  }
  auto next = std::upper_bound(offsets.begin() + row + 1, offsets.end(), at);
  return static_cast<std::int64_t>(next - offsets.begin()) - 1;
}

// A flag for each index row whose text holds word, found in one pass over the whole text:
// a few long scans are much faster than a short one for every row.
std::vector<std::uint8_t> rowsHolding(const SearchIndex& index, std::string_view word) {
  std::vector<std::uint8_t> holds(static_cast<std::size_t>(index.count()), 0);
  std::string_view all = index.allText();
  const auto& offsets = index.offsets();
  std::uint64_t from = 0;
  std::int64_t row = 0;
  while (from < all.size()) {
    const void* found = memmem(all.data() + from, all.size() - from, word.data(), word.size());
    if (!found) break;
    auto at = static_cast<std::uint64_t>(static_cast<const char*>(found) - all.data());
    row = rowAt(offsets, row, at);
    // A hit running past its row's end joins two rows' texts; no later start in the row fits.
    if (at + word.size() <= offsets[row + 1]) holds[row] = 1;
    from = offsets[row + 1];
  }
  return holds;
}

// ---- sort ----

struct SortCancelled {};

// Counts comparisons and looks at stop before every 65,536th; throwing out of the sort leaves
// only the sort's own scratch, which the caller drops.
struct ComparisonBudget {
  std::stop_token stop;
  std::uint64_t count = 0;

  void spend() {
    if ((count++ & 0xFFFF) == 0xFFFF && stop.stop_requested()) throw SortCancelled{};
  }
};

// Ranks of CellValue's order: empty, numbers, dates, truth values, binary, texts.
enum Rank : std::uint8_t { emptyRank, numberRank, dateRank, boolRank, binaryRank, textRank };

// One sorted cell: its rank and a key whose unsigned order is the cell order within the rank.
// Texts keep only the head of their collation key here; the rest lives in a shared pool.
struct Entry {
  std::uint64_t key;
  std::uint32_t position;
  Rank rank;
  std::uint8_t variant;  // integer rather than number; dateTime rather than date
};

std::uint64_t orderedInteger(std::int64_t value) {
  return static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
}

// NaN below every number and equal to NaN, -0 equal to 0, as CellValue orders them.
std::uint64_t orderedDouble(double value) {
  if (std::isnan(value)) return 0;
  auto bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
  return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

std::uint64_t bigEndianHead(std::string_view bytes) {
  unsigned char head[8] = {};
  std::memcpy(head, bytes.data(), std::min<std::size_t>(bytes.size(), 8));
  std::uint64_t key = 0;
  for (unsigned char b : head) key = key << 8 | b;
  return key;
}

constexpr std::int64_t yearBias = std::int64_t{1} << 26;
constexpr std::int64_t millisecondLimit = std::int64_t{1} << 27;

// Year (27 bits), month (4), day (5), dateTime flag (1), milliseconds (27). A date comes before
// every dateTime of its day, which is where the core texts put it (its text is a prefix).
std::optional<std::uint64_t> packedDay(const CellValue& cell) {
  const DayDate& d = cell.date();
  bool timed = cell.kind() == CellValue::Kind::dateTime;
  std::int64_t ms = timed ? cell.milliseconds() : 0;
  if (d.year < -yearBias || d.year >= yearBias || d.month < 0 || d.month > 15 || d.day < 0 || d.day > 31 || ms < 0 ||
      ms >= millisecondLimit) {
    return std::nullopt;
  }
  auto key = static_cast<std::uint64_t>(d.year + yearBias);
  key = key << 4 | static_cast<std::uint64_t>(d.month);
  key = key << 5 | static_cast<std::uint64_t>(d.day);
  key = key << 1 | (timed ? 1 : 0);
  return key << 27 | static_cast<std::uint64_t>(ms);
}

// Prepared cells of one column. When the keys cannot reproduce CellValue's order exactly
// (see finish()), `exact` is false and the caller sorts the cells themselves.
struct SortKeys {
  std::vector<Entry> entries;
  std::string pool;                     // collation keys of the texts, back to back
  std::vector<std::uint64_t> poolEnds;  // end of each position's key in pool
  bool exact = true;
  bool anyIntegerOutsideDouble = false;
  bool anyInvalidDate = false;

  void add(std::uint32_t position, const CellValue& cell) {
    using K = CellValue::Kind;
    Entry e{0, position, emptyRank, 0};
    switch (cell.kind()) {
      case K::null:
      case K::unreadable: break;
      case K::number: e = {orderedDouble(cell.numberValue()), position, numberRank, 0}; break;
      case K::integer: {
        std::int64_t i = cell.integerValue();
        constexpr std::int64_t exactLimit = std::int64_t{1} << 53;
        anyIntegerOutsideDouble |= i < -exactLimit || i > exactLimit;
        e = {orderedInteger(i), position, numberRank, 1};
        break;
      }
      case K::date:
      case K::dateTime: {
        auto key = packedDay(cell);
        exact &= key.has_value();
        anyInvalidDate |= !cell.date().isValid();
        e = {key.value_or(0), position, dateRank, cell.kind() == K::dateTime};
        break;
      }
      case K::boolean: e = {cell.boolValue() ? 1u : 0u, position, boolRank, 0}; break;
      case K::binary: e = {orderedInteger(cell.byteCount()), position, binaryRank, 0}; break;
      case K::text: {
        std::size_t start = pool.size();
        text::appendSortKey(cell.string(), pool);
        e = {bigEndianHead(std::string_view(pool).substr(start)), position, textRank, 0};
        break;
      }
    }
    entries.push_back(e);
    poolEnds.push_back(pool.size());
  }

  // Brings numbers of both kinds to one key; decides whether the keys are exact.
  void finish() {
    bool anyInteger = false, anyNumber = false, anyDate = false, anyDateTime = false;
    for (const Entry& e : entries) {
      anyInteger |= e.rank == numberRank && e.variant;
      anyNumber |= e.rank == numberRank && !e.variant;
      anyDate |= e.rank == dateRank && !e.variant;
      anyDateTime |= e.rank == dateRank && e.variant;
    }
    // A date against a dateTime compares by core text, which follows the day only for real days.
    if (anyDate && anyDateTime && anyInvalidDate) exact = false;
    if (!anyInteger || !anyNumber) return;
    // Integers and numbers together compare as doubles, exactly only where doubles hold them.
    if (anyIntegerOutsideDouble) {
      exact = false;
      return;
    }
    for (Entry& e : entries) {
      if (e.rank == numberRank && e.variant) {
        auto i = static_cast<std::int64_t>(e.key ^ (std::uint64_t{1} << 63));
        e.key = orderedDouble(static_cast<double>(i));
      }
    }
  }

  std::string_view textKey(std::uint32_t position) const {
    std::uint64_t start = position == 0 ? 0 : poolEnds[position - 1];
    return std::string_view(pool).substr(start, poolEnds[position] - start);
  }

  // Negative, zero or positive as a's cell orders before, with or after b's.
  int compareCells(const Entry& a, const Entry& b) const {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    if (a.key != b.key) return a.key < b.key ? -1 : 1;
    if (a.rank != textRank) return 0;
    int c = textKey(a.position).compare(textKey(b.position));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
};

// Orders by cell in the given direction, then by incoming position: a total order, so an
// unstable sort gives the stable result.
template <typename CompareCells>
auto byCellThenPosition(CompareCells compareCells, bool ascending, ComparisonBudget& budget) {
  return [compareCells, ascending, &budget](const auto& a, const auto& b) {
    budget.spend();
    int c = compareCells(a, b);
    if (c != 0) return ascending ? c < 0 : c > 0;
    return a.position < b.position;
  };
}

struct CellAt {
  std::size_t position;
  CellValue cell;
};

// Sorts the cells themselves by CellValue's `<`, for columns whose keys cannot be exact.
std::optional<std::vector<std::size_t>> sortCells(const RecordTable& table, const RowList& rows, std::int64_t column,
                                                  bool ascending, ComparisonBudget& budget) {
  std::vector<CellAt> cells(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % cancellationStride == 0 && budget.stop.stop_requested()) return std::nullopt;
    cells[i].position = i;
    table.cellInto(rows[i], column, cells[i].cell);
  }
  auto compareCells = [](const CellAt& a, const CellAt& b) { return a.cell < b.cell ? -1 : (b.cell < a.cell ? 1 : 0); };
  std::sort(cells.begin(), cells.end(), byCellThenPosition(compareCells, ascending, budget));
  std::vector<std::size_t> order(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) order[i] = cells[i].position;
  return order;
}

// The sorted positions, or none when stop was requested while reading the cells; throws
// SortCancelled when it was seen while sorting.
std::optional<std::vector<std::size_t>> sortedPositions(const RecordTable& table, const RowList& rows,
                                                        std::int64_t column, bool ascending, ComparisonBudget& budget) {
  if (rows.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return sortCells(table, rows, column, ascending, budget);
  }
  SortKeys keys;
  keys.entries.reserve(rows.size());
  keys.poolEnds.reserve(rows.size());
  CellValue cell;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % cancellationStride == 0 && budget.stop.stop_requested()) return std::nullopt;
    table.cellInto(rows[i], column, cell);
    keys.add(static_cast<std::uint32_t>(i), cell);
  }
  keys.finish();
  if (!keys.exact) return sortCells(table, rows, column, ascending, budget);
  auto compareCells = [&keys](const Entry& a, const Entry& b) { return keys.compareCells(a, b); };
  std::sort(keys.entries.begin(), keys.entries.end(), byCellThenPosition(compareCells, ascending, budget));
  std::vector<std::size_t> order(keys.entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = keys.entries[i].position;
  return order;
}

}  // namespace

RowList search(const SearchIndex& index, const RowList& rows, std::string_view searchText, std::stop_token stop) {
  auto words = query::foldedWords(searchText);
  if (words.empty()) return rows;
  std::vector<std::uint8_t> candidates;
  if (rows.size() >= static_cast<std::size_t>(index.count()) / wholeTextShare) {
    auto longest = std::max_element(words.begin(), words.end(),
                                    [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    candidates = rowsHolding(index, *longest);
  }
  RowList kept;
  for (std::size_t position = 0; position < rows.size(); ++position) {
    if (position % cancellationStride == 0 && stop.stop_requested()) return {};
    std::int64_t row = rows[position];
    if (row < 0 || row >= index.count()) continue;
    if (!candidates.empty() && !candidates[row]) continue;
    if (query::containsAll(index.text(row), words)) kept.push_back(row);
  }
  return kept;
}

RowList searchCells(const RecordTable& table, const RowList& rows, std::string_view searchText) {
  auto words = query::foldedWords(searchText);
  if (words.empty()) return rows;
  auto columnCount = static_cast<std::int64_t>(table.columns().size());
  RowList kept;
  CellValue cell;
  std::string joined, folded;
  for (std::int64_t row : rows) {
    joined.clear();
    query::appendRowText(table, row, columnCount, cell, joined);
    folded.clear();
    text::foldAppend(joined, folded);
    if (query::containsAll(folded, words)) kept.push_back(row);
  }
  return kept;
}

RowList sort(const RecordTable& table, const RowList& rows, std::int64_t column, bool ascending, std::stop_token stop) {
  if (column < 0 || column >= static_cast<std::int64_t>(table.columns().size())) return rows;
  ComparisonBudget budget{std::move(stop)};
  std::optional<std::vector<std::size_t>> order;
  try {
    order = sortedPositions(table, rows, column, ascending, budget);
  } catch (const SortCancelled&) {
    return {};
  }
  if (!order) return {};
  RowList sorted(order->size());
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = rows[(*order)[i]];
  return sorted;
}

}  // namespace vx::TableQuery

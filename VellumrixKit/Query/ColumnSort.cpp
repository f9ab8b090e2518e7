#include "VellumrixKit/Query/ColumnSort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "TextKit/Text.h"

namespace vx::query {
namespace {

constexpr std::size_t cancellationStride = 4096;

// Ranks of CellValue's order: empty, numbers, dates, truth values, binary, texts.
enum Rank : std::uint8_t { emptyRank, numberRank, dateRank, boolRank, binaryRank, textRank };

// One cell to sort: its rank and a key whose unsigned order is the cell order within the rank.
// A text's key is 8 bytes of its collation key; the whole key lives in a shared pool.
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

// Bytes [offset, offset + 8) of key, big-endian, zero past its end.
std::uint64_t keyWord(std::string_view key, std::size_t offset) {
  std::uint64_t word = 0;
  if (offset + 8 <= key.size()) {
    std::memcpy(&word, key.data() + offset, 8);
  } else if (offset < key.size()) {
    std::memcpy(&word, key.data() + offset, key.size() - offset);
  }
  return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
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

// Orders by key in the given direction, then by incoming position: a total order, so an
// unstable sort gives the stable result.
auto byKeyThenPosition(bool ascending, ComparisonBudget& budget) {
  return [ascending, &budget](const Entry& a, const Entry& b) {
    budget.spend();
    if (a.rank != b.rank) return ascending == (a.rank < b.rank);
    if (a.key != b.key) return ascending == (a.key < b.key);
    return a.position < b.position;
  };
}

// Prepared cells of one column. When the keys cannot give CellValue's order exactly (see
// finish()), `exact` is false and the caller sorts the cells themselves.
class SortKeys {
 public:
  explicit SortKeys(std::size_t count) {
    entries_.reserve(count);
    keyEnds_.reserve(count);
  }

  void add(std::uint32_t position, const CellValue& cell);
  void finish();
  bool exact() const { return exact_; }

  void sort(bool ascending, ComparisonBudget& budget) {
    std::sort(entries_.begin(), entries_.end(), byKeyThenPosition(ascending, budget));
    refineTexts(ascending, budget);
  }

  RowList rowsInOrder(const RowList& rows) const {
    RowList sorted(entries_.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = rows[entries_[i].position];
    return sorted;
  }

 private:
  std::string_view textKey(std::uint32_t position) const {
    std::uint64_t start = position == 0 ? 0 : keyEnds_[position - 1];
    return std::string_view(pool_).substr(start, keyEnds_[position] - start);
  }
  void refineTexts(bool ascending, ComparisonBudget& budget);
  // Growing the pool by doubling copies it and touches its pages again; one generous guess,
  // made from the first cells, keeps the copies away.
  void reservePool() {
    auto guess = pool_.size() / entries_.size() * entries_.capacity();
    pool_.reserve(guess + guess / 8);
    poolSized_ = true;
  }
  static constexpr std::size_t sampleSize = 1024;
  void refineRun(std::size_t begin, std::size_t end, bool ascending, ComparisonBudget& budget);

  std::vector<Entry> entries_;
  std::string pool_;                    // collation keys of the texts, back to back
  std::vector<std::uint64_t> keyEnds_;  // end of each position's key in pool_
  bool poolSized_ = false;
  bool exact_ = true;
  bool anyIntegerOutsideDouble_ = false;
  bool anyInvalidDate_ = false;
};

void SortKeys::add(std::uint32_t position, const CellValue& cell) {
  using K = CellValue::Kind;
  Entry e{0, position, emptyRank, 0};
  switch (cell.kind()) {
    case K::null:
    case K::unreadable: break;
    case K::number: e = {orderedDouble(cell.numberValue()), position, numberRank, 0}; break;
    case K::integer: {
      std::int64_t i = cell.integerValue();
      constexpr std::int64_t exactLimit = std::int64_t{1} << 53;
      anyIntegerOutsideDouble_ |= i < -exactLimit || i > exactLimit;
      e = {orderedInteger(i), position, numberRank, 1};
      break;
    }
    case K::date:
    case K::dateTime: {
      auto key = packedDay(cell);
      exact_ &= key.has_value();
      anyInvalidDate_ |= !cell.date().isValid();
      e = {key.value_or(0), position, dateRank, cell.kind() == K::dateTime};
      break;
    }
    case K::boolean: e = {cell.boolValue() ? 1u : 0u, position, boolRank, 0}; break;
    case K::binary: e = {orderedInteger(cell.byteCount()), position, binaryRank, 0}; break;
    case K::text: {
      if (!poolSized_ && entries_.size() >= sampleSize) reservePool();
      std::size_t start = pool_.size();
      text::appendSortKey(cell.string(), pool_);
      e = {keyWord(std::string_view(pool_).substr(start), 0), position, textRank, 0};
      break;
    }
  }
  entries_.push_back(e);
  keyEnds_.push_back(pool_.size());
}

// Brings numbers of both kinds to one key; decides whether the keys are exact.
void SortKeys::finish() {
  bool anyInteger = false, anyNumber = false, anyDate = false, anyDateTime = false;
  for (const Entry& e : entries_) {
    anyInteger |= e.rank == numberRank && e.variant;
    anyNumber |= e.rank == numberRank && !e.variant;
    anyDate |= e.rank == dateRank && !e.variant;
    anyDateTime |= e.rank == dateRank && e.variant;
  }
  // A date against a dateTime compares by core text, which follows the day only for real days.
  if (anyDate && anyDateTime && anyInvalidDate_) exact_ = false;
  if (!anyInteger || !anyNumber) return;
  // Integers beside numbers compare as doubles: exact only where a double holds the integer.
  if (anyIntegerOutsideDouble_) {
    exact_ = false;
    return;
  }
  for (Entry& e : entries_) {
    if (e.rank == numberRank && e.variant) {
      auto i = static_cast<std::int64_t>(e.key ^ (std::uint64_t{1} << 63));
      e.key = orderedDouble(static_cast<double>(i));
    }
  }
}

// Texts whose first key words tie are sorted again by their next words, run by run, so that
// comparisons stay on integers and each key is fetched from the pool once a round.
void SortKeys::refineTexts(bool ascending, ComparisonBudget& budget) {
  for (std::size_t i = 0; i < entries_.size();) {
    std::size_t j = i + 1;
    if (entries_[i].rank == textRank) {
      while (j < entries_.size() && entries_[j].rank == textRank && entries_[j].key == entries_[i].key) ++j;
      if (j - i > 1) refineRun(i, j, ascending, budget);
    }
    i = j;
  }
}

// Entries [begin, end) agree on their first key words and stand in incoming order.
void SortKeys::refineRun(std::size_t begin, std::size_t end, bool ascending, ComparisonBudget& budget) {
  struct Run {
    std::size_t begin, end, offset;
  };
  std::vector<Run> runs{{begin, end, 8}};
  while (!runs.empty()) {
    Run run = runs.back();
    runs.pop_back();
    auto first = entries_.begin() + static_cast<std::ptrdiff_t>(run.begin);
    auto last = entries_.begin() + static_cast<std::ptrdiff_t>(run.end);
    std::string_view firstKey = textKey(first->position);
    bool identical = std::all_of(first + 1, last, [&](const Entry& e) { return textKey(e.position) == firstKey; });
    if (identical) continue;  // equal texts keep their incoming order
    bool anyLeft = false;
    for (auto it = first; it != last; ++it) {
      std::string_view key = textKey(it->position);
      anyLeft |= key.size() > run.offset;
      it->key = keyWord(key, run.offset);
    }
    if (!anyLeft) {
      // Keys equal but for trailing zero bytes: the shorter is a prefix, so it comes first.
      for (auto it = first; it != last; ++it) it->key = textKey(it->position).size();
    }
    std::sort(first, last, byKeyThenPosition(ascending, budget));
    if (!anyLeft) continue;
    for (std::size_t i = run.begin; i < run.end;) {
      std::size_t j = i + 1;
      while (j < run.end && entries_[j].key == entries_[i].key) ++j;
      if (j - i > 1) runs.push_back({i, j, run.offset + 8});
      i = j;
    }
  }
}

struct CellAt {
  std::size_t position;
  CellValue cell;
};

// Sorts the cells themselves by CellValue's `<`, for columns whose keys cannot be exact.
std::optional<RowList> sortCells(const RecordTable& table, const RowList& rows, std::int64_t column, bool ascending,
                                 ComparisonBudget& budget) {
  std::vector<CellAt> cells(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % cancellationStride == 0 && budget.stop.stop_requested()) return std::nullopt;
    cells[i].position = i;
    table.cellInto(rows[i], column, cells[i].cell);
  }
  std::sort(cells.begin(), cells.end(), [ascending, &budget](const CellAt& a, const CellAt& b) {
    budget.spend();
    if (a.cell < b.cell) return ascending;
    if (b.cell < a.cell) return !ascending;
    return a.position < b.position;
  });
  RowList sorted(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) sorted[i] = rows[cells[i].position];
  return sorted;
}

}  // namespace

std::optional<RowList> sortRows(const RecordTable& table, const RowList& rows, std::int64_t column, bool ascending,
                                ComparisonBudget& budget) {
  if (rows.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return sortCells(table, rows, column, ascending, budget);
  }
  SortKeys keys(rows.size());
  CellValue cell;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % cancellationStride == 0 && budget.stop.stop_requested()) return std::nullopt;
    table.cellInto(rows[i], column, cell);
    keys.add(static_cast<std::uint32_t>(i), cell);
  }
  keys.finish();
  if (!keys.exact()) return sortCells(table, rows, column, ascending, budget);
  keys.sort(ascending, budget);
  return keys.rowsInOrder(rows);
}

}  // namespace vx::query

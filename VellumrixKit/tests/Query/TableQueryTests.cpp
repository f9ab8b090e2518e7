/*
 * Checks TableQuery::sort, which takes a table, a list of row numbers, a column and a direction
 * and returns the list reordered. Small tables have their expected lists written out; larger ones
 * are compared with stableByCells, whose positions match row numbers only because those lists
 * start as 0, 1, 2 and so on. The last test wraps its table in a CountingTable, whose reads
 * trigger the stop request behind the token that the sort is handed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "VellumrixKit/Query/TableQuery.h"
#include "support/CountingTable.h"
#include "support/Tables.h"

namespace vx {
namespace {

using testing::allRows;
using testing::singleColumn;

// What the sort must equal: a stable sort of the positions by CellValue's own order.
RowList stableByCells(const std::vector<CellValue>& cells, bool ascending) {
  RowList rows(cells.size());
  std::iota(rows.begin(), rows.end(), 0);
  std::stable_sort(rows.begin(), rows.end(), [&](std::int64_t a, std::int64_t b) {
    // Descending swaps the operands instead of reversing the sorted list, so equal cells keep
    // their incoming order in both directions.
    return ascending ? cells[a] < cells[b] : cells[b] < cells[a];
  });
  return rows;
}

TEST(TableQuerySort, MixedKindsAscendingAndDescending) {
  auto table = singleColumn(ColumnKind::number, {CellValue::ofNumber(10, "10"), CellValue::null(),
                                                 CellValue::ofNumber(2, "2"), CellValue::ofText("x")});
  // Null comes first, numbers go by value (2 before 10, not by their texts) and text comes last,
  // hence rows 1, 2, 0, 3.
  EXPECT_EQ(TableQuery::sort(table, {0, 1, 2, 3}, 0, true), (RowList{1, 2, 0, 3}));
  EXPECT_EQ(TableQuery::sort(table, {0, 1, 2, 3}, 0, false), (RowList{3, 0, 2, 1}));
}

TEST(TableQuerySort, EqualCellsKeepTheirIncomingOrderBothWays) {
  auto table = singleColumn(ColumnKind::text, testing::texts({"b", "a", "b", "a", "b"}));
  // Rows 0, 2 and 4 hold "b" and arrive as 4, 0, 2. That order survives, since ties follow the
  // incoming list and not the row number.
  EXPECT_EQ(TableQuery::sort(table, {4, 0, 1, 2, 3}, 0, true), (RowList{1, 3, 4, 0, 2}));
  EXPECT_EQ(TableQuery::sort(table, {4, 0, 1, 2, 3}, 0, false), (RowList{4, 0, 2, 1, 3}));
}

TEST(TableQuerySort, MissingColumnsAndEmptyLists) {
  auto table = singleColumn(ColumnKind::text, testing::texts({"b", "a"}));
  EXPECT_EQ(TableQuery::sort(table, {1, 0}, -1, true), (RowList{1, 0}));
  EXPECT_EQ(TableQuery::sort(table, {1, 0}, 1, true), (RowList{1, 0}));
  EXPECT_EQ(TableQuery::sort(table, {}, 0, true), RowList{});
}

std::vector<CellValue> mixedCells(std::mt19937& random, std::size_t count) {
  // These texts tie or nearly tie when collated: case and accent variants, digit runs of different
  // length, and one accented letter both precomposed and as a letter plus combining mark.
  const std::vector<std::string> words = {
      "item 10", "item 9", "Item 9", "\u00E9cole", "ecole", "Ecole",   "zebra",  "Zebra",        "m\u00FCller",
      "Muller",  "",       " ",      "10",         "9",     "a\u0301", "\u00E1", "\u65E5\u672C", "ab"};
  const double numbers[] = {0.0,
                            -0.0,
                            1.5,
                            -2.25,
                            3.0,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::nan(""),
                            9007199254740992.0};
  // The sum is -9007199254740992, or -2^53, so every integer here has an exact double.
  const std::int64_t integers[] = {0, 3, -2, 9007199254740992, -9007199254740993 + 1, 42};
  std::vector<CellValue> cells;
  for (std::size_t i = 0; i < count; ++i) {
    switch (random() % 10) {
      case 0: cells.push_back(random() % 2 ? CellValue::null() : CellValue::ofUnreadable("value")); break;
      case 1: {
        double v = numbers[random() % std::size(numbers)];
        // The text is drawn apart from the value, so equal values often carry different texts,
        // which the order must ignore.
        cells.push_back(CellValue::ofNumber(v, "n" + std::to_string(random() % 3)));
        break;
      }
      case 2: cells.push_back(CellValue::ofInteger(integers[random() % std::size(integers)])); break;
      case 3:
        // Three years by two months give only six days, so dates often tie with each other and
        // share a day with a dateTime.
        cells.push_back(CellValue::ofDate({2000 + std::int64_t(random() % 3), 1 + std::int64_t(random() % 2), 1}));
        break;
      case 4:
        cells.push_back(CellValue::ofDateTime({2000 + std::int64_t(random() % 3), 1 + std::int64_t(random() % 2), 1},
                                              std::int64_t(random() % 3) * 1000));
        break;
      case 5: cells.push_back(CellValue::ofBool(random() % 2)); break;
      case 6: cells.push_back(CellValue::ofBinary(std::int64_t(random() % 4) * 100)); break;
      default: cells.push_back(CellValue::ofText(words[random() % words.size()])); break;
    }
  }
  return cells;
}

// The prepared keys must give exactly CellValue's order, kind against kind.
TEST(TableQuerySort, KeysGiveTheOrderOfCellValue) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    auto cells = mixedCells(random, 400);
    // The column is declared as text though its cells are of mixed kinds, so the order has to come
    // from the cells.
    auto table = singleColumn(ColumnKind::text, cells);
    auto rows = allRows(table);
    EXPECT_EQ(TableQuery::sort(table, rows, 0, true), stableByCells(cells, true)) << "round " << round;
    EXPECT_EQ(TableQuery::sort(table, rows, 0, false), stableByCells(cells, false)) << "round " << round;
  }
}

// Many different texts stop equal texts from sharing one collation key; both ways must agree
// with CellValue's order, also when texts repeat after that point.
TEST(TableQuerySort, ManyDifferentTextsAndRepeatsAfterThem) {
  std::vector<CellValue> distinct, repeating;
  for (int i = 0; i < 20'000; ++i) {
    // 7919 and 20,000 share no factor, so the products modulo 20,000 hit each number once and no
    // text repeats: i = 1 gives "Name 7919", i = 3 gives "Náme 3757".
    std::string text = (i % 3 ? "Name " : "N\u00E1me ") + std::to_string(i * 7919 % 20'000);
    distinct.push_back(CellValue::ofText(text));
    // From row 17,000 on, the texts come from just 50 values, after more than 15,000 different
    // ones; every eleventh row is null.
    repeating.push_back(i % 11 == 0 ? CellValue::null()
                                    : CellValue::ofText(i < 17'000 ? text : "Name " + std::to_string(i % 50)));
  }
  for (const auto& cells : {distinct, repeating}) {
    auto table = singleColumn(ColumnKind::text, cells);
    for (bool ascending : {true, false}) {
      EXPECT_EQ(TableQuery::sort(table, allRows(table), 0, ascending), stableByCells(cells, ascending));
    }
  }
}

// A double cannot hold 2^53 + 1: it rounds to 2^53 and would tie with two neighbours that
// CellValue keeps below it.
TEST(TableQuerySort, ColumnsKeysCannotHoldExactlyStillSortByCellValue) {
  // Integers beyond 2^53 beside numbers, and dates beside dateTimes with days that do not exist.
  std::vector<CellValue> numbers = {CellValue::ofInteger(9007199254740993),
                                    CellValue::ofNumber(9007199254740992.0, "a"),
                                    CellValue::ofInteger(9007199254740992),
                                    CellValue::ofNumber(9007199254740994.0, "b"),
                                    CellValue::ofInteger(-5),
                                    CellValue::ofNumber(std::nan(""), "nan")};
  std::vector<CellValue> days = {CellValue::ofDate({2024, 2, 30}), CellValue::ofDateTime({2024, 2, 1}, 5),
                                 CellValue::ofDate({2024, 2, 1}), CellValue::ofDate({99999, 1, 1}),
                                 CellValue::ofDateTime({-1, 1, 1}, -5)};
  for (const auto& cells : {numbers, days}) {
    auto table = singleColumn(ColumnKind::number, cells);
    for (bool ascending : {true, false}) {
      EXPECT_EQ(TableQuery::sort(table, allRows(table), 0, ascending), stableByCells(cells, ascending));
    }
  }
}

TEST(TableQuerySort, LooksForCancellationWhileReadingAndWhileComparing) {
  std::mt19937 random(3);
  std::vector<CellValue> cells;
  for (int i = 0; i < 20'000; ++i) cells.push_back(CellValue::ofNumber(double(random() % 100'000), "n"));
  auto inner = singleColumn(ColumnKind::number, cells);
  RowList rows4097(4097), rows20000 = allRows(inner);
  std::iota(rows4097.begin(), rows4097.end(), 0);

  // At n log2 n, 4,097 rows need about 49,000 comparisons, short of 65,536, while 20,000 rows need
  // about 286,000.
  const testing::StopCase cases[] = {
      {rows4097, 4096, true},     // seen before reading position 4096
      {rows4097, 4097, false},    // after the last look while reading; too few comparisons to look again
      {rows20000, 20'000, true},  // after every read: seen at the 65,536th comparison
  };
  for (const auto& c : cases) {
    // Each case needs a fresh wrapper, because the read count must start at zero and a requested
    // stop cannot be withdrawn.
    testing::CountingTable table(inner, c.stopAfterReads);
    auto sorted = TableQuery::sort(table, c.rows, 0, true, table.token());
    EXPECT_EQ(sorted.empty(), c.cancelled) << c.rows.size() << " rows, stop after " << c.stopAfterReads;
    // A stop seen while reading ends the reads at exactly that count (4,096). Otherwise each row
    // is read once, even when the comparisons are then cancelled.
    EXPECT_EQ(table.reads(),
              static_cast<std::int64_t>(c.cancelled && c.stopAfterReads < std::int64_t(c.rows.size()) ? c.stopAfterReads
                                                                                                      : c.rows.size()));
  }
}

}  // namespace
}  // namespace vx

// The search index, the search and the column sort read rows in slices that their caller may run
// at once and in any order: whatever the order, the results are those of a single pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>

#include "TestSupport/SharedBeginningsTable.h"
#include "TestSupport/VariedTable.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/DBFLoader.h"
#include "VellumrixKit/Query/SearchIndex.h"
#include "VellumrixKit/Query/TableQuery.h"
#include "support/Tables.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::allRows;

// On this thread, last slice first: a slice that wrote into another's place would show.
void backwards(std::size_t count, const std::function<void(std::size_t)>& slice) {
  for (std::size_t i = count; i-- > 0;) slice(i);
}

// A table's rows again and again, so that a small table fills many slices.
class RepeatedTable final : public RecordTable {
 public:
  RepeatedTable(const RecordTable& inner, std::int64_t rows) : inner_(inner), rows_(rows) {}
  const std::vector<ColumnInfo>& columns() const override { return inner_.columns(); }
  std::int64_t rowCount() const override { return rows_; }
  CellValue cell(std::int64_t row, std::int64_t column) const override {
    return inner_.cell(row % inner_.rowCount(), column);
  }
  void cellInto(std::int64_t row, std::int64_t column, CellValue& out) const override {
    inner_.cellInto(row % inner_.rowCount(), column, out);
  }

 private:
  const RecordTable& inner_;
  std::int64_t rows_;
};

// Rows [first, first + count) of a table, few enough to be read in a single slice.
class WindowTable final : public RecordTable {
 public:
  WindowTable(const RecordTable& inner, std::int64_t first, std::int64_t count)
      : inner_(inner), first_(first), count_(count) {}
  const std::vector<ColumnInfo>& columns() const override { return inner_.columns(); }
  std::int64_t rowCount() const override { return count_; }
  CellValue cell(std::int64_t row, std::int64_t column) const override { return inner_.cell(first_ + row, column); }

 private:
  const RecordTable& inner_;
  std::int64_t first_, count_;
};

// Row for row, the index holds what the index of a few rows read in one slice holds; the windows
// straddle the edges of the slices.
void expectIndexOfWindows(const RecordTable& table, const SearchIndex& index, const std::string& name) {
  ASSERT_EQ(index.count(), table.rowCount()) << name;
  for (std::int64_t edge : {std::int64_t{0}, std::int64_t{65'536}, std::int64_t{131'072}, table.rowCount()}) {
    std::int64_t first = std::clamp<std::int64_t>(edge - 50, 0, table.rowCount());
    std::int64_t count = std::min<std::int64_t>(100, table.rowCount() - first);
    SearchIndex window = SearchIndex::build(WindowTable(table, first, count));
    for (std::int64_t r = 0; r < count; ++r) {
      ASSERT_EQ(index.text(first + r), window.text(r)) << name << " row " << first + r;
      ASSERT_EQ(index.isCut(first + r), window.isCut(r)) << name << " row " << first + r;
    }
  }
}

// The same rows, in CellValue's order of their cells, equal cells in the incoming order.
void expectSortedByCells(const RecordTable& table, const RowList& rows, const RowList& sorted, std::int64_t column,
                         bool ascending, const std::string& name) {
  ASSERT_EQ(sorted.size(), rows.size()) << name;
  constexpr std::size_t absent = SIZE_MAX;
  std::vector<std::size_t> positionOf(static_cast<std::size_t>(table.rowCount()), absent);
  for (std::size_t p = 0; p < rows.size(); ++p) positionOf[rows[p]] = p;
  std::vector<bool> seen(positionOf.size(), false);
  CellValue before, cell;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    std::int64_t row = sorted[i];
    ASSERT_TRUE(positionOf[row] != absent && !seen[row]) << name << " row " << row;
    seen[row] = true;
    table.cellInto(row, column, cell);
    if (i > 0) {
      bool wrongOrder = ascending ? cell < before : before < cell;
      bool equal = !(cell < before) && !(before < cell);
      ASSERT_FALSE(wrongOrder) << name << " at " << i;
      if (equal) {
        ASSERT_LT(positionOf[sorted[i - 1]], positionOf[row]) << name << " at " << i;
      }
    }
    std::swap(before, cell);
  }
}

// Rows read in slices, run here last first: a slice that wrote into another's place, or a join
// out of order, would show. The search is held against reading the cells themselves, and the
// sort, column by column both ways (16 columns spread over a wide table), against the cells' order.
void expectSlicesChangeNothing(const RecordTable& table, const std::string& name) {
  SearchIndex index = SearchIndex::build(table, backwards);
  expectIndexOfWindows(table, index, name);
  std::optional<SearchIndex> packed = index.packed({}, backwards);
  ASSERT_TRUE(packed.has_value()) << name;
  EXPECT_EQ(*packed, index) << name;
  RowList everything = allRows(table);
  RowList scattered;
  for (std::int64_t i = 0; i < table.rowCount() * 3 / 4; ++i) scattered.push_back(i * 7919 % table.rowCount());
  // Words of a row in the middle, besides some that many rows hold and one only cut rows' cells do.
  std::string middle = index.text(index.count() / 2);
  std::string own(middle.substr(0, std::min(middle.find_first_of(" \x1F"), std::size_t{6})));
  for (const std::string& words : {own, std::string("e a"), std::string("stra\u00DFe")}) {
    for (const RowList* rows : {&everything, &scattered}) {
      RowList found = TableQuery::search(table, index, *rows, words, {}, backwards);
      EXPECT_EQ(found, TableQuery::searchCells(table, *rows, words)) << name << " " << words;
      EXPECT_EQ(TableQuery::search(table, *packed, *rows, words, {}, backwards), found) << name << " " << words;
      if (words == own && rows == &everything) {
        EXPECT_FALSE(found.empty()) << name << " " << words;
      }
    }
  }
  auto columns = static_cast<std::int64_t>(table.columns().size());
  for (std::int64_t column = 0; column < columns; column += (columns + 15) / 16) {
    for (bool ascending : {true, false}) {
      const RowList& rows = ascending ? everything : scattered;
      expectSortedByCells(table, rows, TableQuery::sort(table, rows, column, ascending, {}, backwards), column,
                          ascending, name + " column " + std::to_string(column));
    }
  }
}

TEST(SlicedQuery, VariedTableOfManySlices) {
  // 300,000 rows: five slices, an odd one left to merge alone, and a few rows cut in the index.
  testing::VariedTable table(300'000);
  expectSlicesChangeNothing(table, "generated");
}

// Texts ranked across slices: the same texts under other ids in each slice, with empty cells;
// a slice of texts all different beside slices of few; slices of texts repeated enough to be
// shared in each, too many together. Each way, the rows are those of one thread, in the cells'
// order.
TEST(SlicedQuery, TextColumnsWhoseSlicesShareTextsOrNot) {
  constexpr std::int64_t sliceRows = 65'536;
  using Make = std::function<CellValue(std::int64_t slice, std::int64_t k)>;
  auto few = [](std::int64_t slice, std::int64_t k) {
    if (k % 7 == 0) return CellValue::null();
    return CellValue::ofText((k % 3 ? "Item " : "\u00CDtem ") + std::to_string((k * 31 + slice * 50) % 120));
  };
  struct Case {
    std::string name;
    std::int64_t slices;
    Make make;
  };
  const Case cases[] = {
      {"few in each slice", 3, few},
      {"one slice all different", 3,
       [&](std::int64_t slice, std::int64_t k) {
         return slice == 1 ? CellValue::ofText("Unique " + std::to_string(k * 7919 % sliceRows)) : few(slice, k);
       }},
      {"many in all", 6,
       [](std::int64_t slice, std::int64_t k) {
         std::int64_t n = k < 16'384 ? k % 2048 : 2048 + (k - 16'384) / 4;
         return CellValue::ofText("T" + std::to_string(n * 7 % 16'384 + slice * 100'000));
       }},
  };
  for (const auto& c : cases) {
    std::vector<CellValue> cells;
    for (std::int64_t row = 0; row < c.slices * sliceRows; ++row) {
      cells.push_back(c.make(row / sliceRows, row % sliceRows));
    }
    auto table = testing::singleColumn(ColumnKind::text, cells);
    RowList rows = allRows(table);
    for (bool ascending : {true, false}) {
      RowList sorted = TableQuery::sort(table, rows, 0, ascending, {}, backwards);
      EXPECT_EQ(sorted, TableQuery::sort(table, rows, 0, ascending)) << c.name;
      expectSortedByCells(table, rows, sorted, 0, ascending, c.name);
    }
  }
}

// A table's cells, some replaced: a cell of its own where `replaced` gives one.
class ReplacedCells final : public RecordTable {
 public:
  using Replace = std::function<std::optional<CellValue>(std::int64_t row)>;
  ReplacedCells(const RecordTable& inner, Replace replaced) : inner_(inner), replaced_(std::move(replaced)) {}
  const std::vector<ColumnInfo>& columns() const override { return inner_.columns(); }
  std::int64_t rowCount() const override { return inner_.rowCount(); }
  CellValue cell(std::int64_t row, std::int64_t column) const override {
    return replaced_(row).value_or(inner_.cell(row, column));
  }

 private:
  const RecordTable& inner_;
  Replace replaced_;
};

// Texts that mostly differ but share long beginnings, with empty cells and repeats, sorted in
// slices run last first, both ways: the rows of one thread, in the cells' order. Also among
// numbers, beside a text of another script, and where one text fills nearly every row, so that
// the texts a sort deals apart are mostly equal.
TEST(SlicedQuery, TextsSharingLongBeginningsSortAsOneThreadWould) {
  testing::SharedBeginningsTable beginnings(200'000);
  // A number in every thirteenth row: sorted as a column of every kind.
  ReplacedCells amongNumbers(beginnings, [](std::int64_t row) -> std::optional<CellValue> {
    if (row % 13 == 0) return CellValue::ofInteger(row % 1000);
    return std::nullopt;
  });
  // One late row in a script the sort keys only through the collator: the whole column is keyed
  // that way, whatever the slices before it keyed.
  ReplacedCells otherScript(beginnings, [&](std::int64_t row) -> std::optional<CellValue> {
    if (row == beginnings.rowCount() - 3) return CellValue::ofText("INV-2024-0\u4E00");
    return std::nullopt;
  });
  std::vector<CellValue> cells;
  for (int row = 0; row < 150'000; ++row) {
    cells.push_back(row % 97 == 5   ? CellValue::ofText("Same text " + std::to_string(row))
                    : row % 89 == 0 ? CellValue::null()
                                    : CellValue::ofText("Same text"));
  }
  auto mostlyOne = testing::singleColumn(ColumnKind::text, cells);
  const std::pair<std::string, const RecordTable*> tables[] = {{"shared beginnings", &beginnings},
                                                               {"among numbers", &amongNumbers},
                                                               {"beside another script", &otherScript},
                                                               {"mostly one text", &mostlyOne}};
  for (const auto& [name, table] : tables) {
    RowList everything = allRows(*table);
    RowList scattered;
    for (std::int64_t i = 0; i < table->rowCount() * 3 / 4; ++i) scattered.push_back(i * 7919 % table->rowCount());
    for (const RowList* rows : {&everything, &scattered}) {
      for (bool ascending : {true, false}) {
        std::string what =
            name + (ascending ? " ascending" : " descending") + (rows == &everything ? "" : " scattered");
        RowList sorted = TableQuery::sort(*table, *rows, 0, ascending, {}, backwards);
        EXPECT_EQ(sorted, TableQuery::sort(*table, *rows, 0, ascending)) << what;
        expectSortedByCells(*table, *rows, sorted, 0, ascending, what);
      }
    }
  }
}

fs::path corpusFolder() { return fs::path(VX_CORPUS_DIR) / "dbf"; }

// The corpus tables the reader opens with rows, read from the corpus folder.
std::optional<DBFTable> corpusTable(const fs::path& path) {
  try {
    std::optional<DBFTable> table = DBFLoader::load(path);
    if (table->rowCount() > 0) return table;
  } catch (const DBFError&) {
    // the tables the reader refuses say so in their own tests
  }
  return std::nullopt;
}

// Each corpus table is a case of its own, so that a run in shards shares them out.
std::vector<fs::path> corpusTables() {
  std::vector<fs::path> tables;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(corpusFolder(), error)) {
    if (entry.path().extension() == ".dbf") tables.push_back(entry.path());
  }
  std::sort(tables.begin(), tables.end());
  return tables;
}

TEST(SlicedQuery, CorpusHoldsTablesToRepeat) {
  if (!fs::is_directory(corpusFolder())) GTEST_SKIP() << "no corpus at " << corpusFolder();
  const auto tables = corpusTables();
  EXPECT_GT(std::count_if(tables.begin(), tables.end(), [](const fs::path& p) { return corpusTable(p).has_value(); }),
            5);
}

class CorpusTable : public ::testing::TestWithParam<fs::path> {};

TEST_P(CorpusTable, RepeatedOverManySlices) {
  std::optional<DBFTable> table = corpusTable(GetParam());
  if (!table) return;
  expectSlicesChangeNothing(RepeatedTable(*table, 140'000), GetParam().filename().string());
}

INSTANTIATE_TEST_SUITE_P(SlicedQuery, CorpusTable, ::testing::ValuesIn(corpusTables()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string name = info.param.stem().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });
// Without the corpus there is none: the test above says so.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusTable);

}  // namespace
}  // namespace vx

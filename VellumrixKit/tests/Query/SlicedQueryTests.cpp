// The search index and the column sort read rows in slices that their caller may run at once and
// in any order: whatever the order, the index and the sorted rows are those of a single pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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

// Columns both ways, over all rows and over a list that is not in row order; of a wide table,
// 16 columns spread over it.
void expectSlicesChangeNothing(const RecordTable& table, const std::string& name) {
  EXPECT_EQ(SearchIndex::build(table, backwards), SearchIndex::build(table)) << name;
  RowList everything = allRows(table);
  RowList scattered;
  for (std::int64_t i = 0; i < table.rowCount() * 3 / 4; ++i) scattered.push_back(i * 7919 % table.rowCount());
  auto columns = static_cast<std::int64_t>(table.columns().size());
  for (std::int64_t column = 0; column < columns; column += (columns + 15) / 16) {
    for (bool ascending : {true, false}) {
      const RowList& rows = ascending ? everything : scattered;
      EXPECT_EQ(TableQuery::sort(table, rows, column, ascending, {}, backwards),
                TableQuery::sort(table, rows, column, ascending))
          << name << " column " << column << (ascending ? " ascending" : " descending");
    }
  }
}

TEST(SlicedQuery, VariedTableOfManySlices) {
  // 300,000 rows: five slices, an odd one left to merge alone, and a few rows cut in the index.
  testing::VariedTable table(300'000);
  expectSlicesChangeNothing(table, "generated");
}

TEST(SlicedQuery, CorpusTablesRepeatedOverManySlices) {
  const fs::path corpus = fs::path(VX_CORPUS_DIR) / "dbf";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int tables = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".dbf") continue;
    std::optional<DBFTable> table;
    try {
      table = DBFLoader::load(entry.path());
    } catch (const DBFError&) {
      continue;  // the tables the reader refuses say so in their own tests
    }
    if (table->rowCount() == 0) continue;
    expectSlicesChangeNothing(RepeatedTable(*table, 140'000), entry.path().filename().string());
    ++tables;
  }
  EXPECT_GT(tables, 5);
}

}  // namespace
}  // namespace vx

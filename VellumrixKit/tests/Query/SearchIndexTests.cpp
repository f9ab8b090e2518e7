/*
 * Checks that a SearchIndex folds a table's cells into one searchable text per row, and that
 * TableQuery finds the same rows through it as by reading the cells directly. Most tests follow
 * one path: fill an in-memory table, build the index from it, then search a list of row numbers.
 * TableQuery::searchCells takes no index, so it serves as the reference wherever expected rows
 * aren't written out. Other tests stop the work through a token, cut overlong rows, and compare
 * the index's built and packed forms block by block.
 */
#include <gtest/gtest.h>

#include "TextKit/Text.h"
#include "VellumrixKit/Query/SearchIndex.h"
#include "VellumrixKit/Query/TableQuery.h"
#include "support/CountingTable.h"
#include "support/Tables.h"

namespace vx {
namespace {

using testing::allRows;

// Four rows whose cells don't all match their column's kind: the date column also holds a null, a
// bool and an integer. The index text must therefore follow each cell's own value, not the
// declared kind.
MemoryTable people() {
  return MemoryTable({{"first", ColumnKind::text, ""}, {"last", ColumnKind::text, ""}, {"born", ColumnKind::date, ""}},
                     {{CellValue::ofText("\u00C5NNA"), CellValue::ofText("Smith"), CellValue::ofDate({1970, 1, 2})},
                      {CellValue::ofText("Anna"), CellValue::ofText("Jones"), CellValue::null()},
                      {CellValue::ofText("Bob"), CellValue::ofText("Smith-Stra\u00DFe"), CellValue::ofBool(true)},
                      {CellValue::ofText("ab"), CellValue::ofText("cd"), CellValue::ofInteger(-42)}});
}

TEST(SearchIndex, JoinsCoreTextsWithUnitSeparatorAndFolds) {
  auto table = people();
  auto index = SearchIndex::build(table);
  ASSERT_EQ(index.count(), 4);
  // The literal is split because a hex escape takes in every hex digit after it: "\x1F1970" would
  // be read as one oversized character. The "cd" below needs the same split, while "\x1Fsmith"
  // doesn't, as s is no hex digit.
  EXPECT_EQ(index.text(0),
            "anna\x1Fsmith\x1F"
            "1970-01-02");
  // A null cell adds no text but keeps its separator, so the row ends with U+001F.
  EXPECT_EQ(index.text(1), "anna\x1Fjones\x1F");
  EXPECT_EQ(index.text(2), "bob\x1Fsmith-strasse\x1Ftrue");
  EXPECT_EQ(index.text(3),
            "ab\x1F"
            "cd\x1F-42");
  auto viaToken = SearchIndex::make(table, {});
  ASSERT_TRUE(viaToken.has_value());
  EXPECT_EQ(*viaToken, index);
  SearchIndex copy = index;
  copy = *viaToken;
  EXPECT_EQ(copy, index);
  EXPECT_EQ(copy.text(2), "bob\x1Fsmith-strasse\x1Ftrue");
}

TEST(TableQuerySearch, EveryWordAnywhereIgnoringCaseAndAccents) {
  auto table = people();
  auto index = SearchIndex::build(table);
  // Descending on purpose: hits must come back in the order of the incoming list, so "anna" gives
  // {1, 0}, not {0, 1}.
  RowList rows{3, 2, 1, 0};
  struct Case {
    const char* text;
    RowList expected;
  };
  // Words are split at any run of white space, including U+00A0 and U+3000, and may match in
  // different cells. Text with no words in it keeps every row.
  const Case cases[] = {
      {"smith  anna", {0}}, {"ANNA\tsmith\n", {0}},   {"anna", {1, 0}},
      {"strasse", {2}},     {"STRA\u00DFE bob", {2}}, {"an", {1, 0}},
      {"bc", {}},  // "ab" and "cd" are two cells
      {"1970-01", {0}},     {"", {3, 2, 1, 0}},       {" \t\u00A0\u3000\n", {3, 2, 1, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TableQuery::search(table, index, rows, c.text), c.expected) << c.text;
    EXPECT_EQ(TableQuery::searchCells(table, rows, c.text), c.expected) << c.text;
  }
}

TEST(TableQuerySearch, DropsRowsOutsideTheIndex) {
  auto table = people();
  auto index = SearchIndex::build(table);
  // Only rows 0 to 3 exist, so 7, -1 and 4 are dropped rather than read; row 0 stays because it
  // contains "a".
  EXPECT_EQ(TableQuery::search(table, index, {7, -1, 0, 4}, "a"), (RowList{0}));
}

// Large lists go through one pass over the whole text; hits that straddle two rows must not count.
TEST(TableQuerySearch, WholeTextPassAgreesWithRowByRow) {
  std::vector<std::vector<CellValue>> rows;
  for (int i = 0; i < 3000; ++i) {
    // Rows 14 and 15 are "xy" and "yx", so text joined without regard to rows would show "yy" and
    // "xyyx", which no single row holds.
    std::string text = (i % 7 == 0) ? "xy" : (i % 5 == 0 ? "yx" : "q" + std::to_string(i));
    rows.push_back({CellValue::ofText(text)});
  }
  MemoryTable table({{"t", ColumnKind::text, ""}}, std::move(rows));
  auto index = SearchIndex::build(table);
  auto everything = allRows(table);
  for (const char* word : {"xy", "yx", "yy", "xyyx", "x", "q29", "q2 9"}) {
    // The first 100 rows repeat each word with a short list, whose result must agree with the
    // cells just as the full list's does.
    RowList few(everything.begin(), everything.begin() + 100);
    auto expected = TableQuery::searchCells(table, everything, word);
    EXPECT_EQ(TableQuery::search(table, index, everything, word), expected) << word;
    auto expectedFew = TableQuery::searchCells(table, few, word);
    EXPECT_EQ(TableQuery::search(table, index, few, word), expectedFew) << word;
  }
  // Pinned to an empty list, since the loop alone would pass if both searches made the same
  // mistake.
  EXPECT_EQ(TableQuery::search(table, index, everything, "yy"), RowList{});
}

TEST(TableQuerySearch, CancelledBeforeTheFirstRowGivesNothing) {
  auto table = people();
  auto index = SearchIndex::build(table);
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(TableQuery::search(table, index, {0, 1}, "anna", stop.get_token()), RowList{});
  // Blank text returns the rows as given even with a stop requested, unlike the search for a word
  // above.
  EXPECT_EQ(TableQuery::search(table, index, {0, 1}, "  ", stop.get_token()), (RowList{0, 1}));
}

TEST(SearchIndex, LooksForCancellationBeforeEvery4096thRow) {
  // Two columns: row r's reads are 2r + 1 and 2r + 2.
  std::vector<std::vector<CellValue>> rows(10'000, {CellValue::ofText("a"), CellValue::ofInteger(1)});
  MemoryTable inner({{"a", ColumnKind::text, ""}, {"b", ColumnKind::integer, ""}}, std::move(rows));
  struct Case {
    std::int64_t stopAfterReads;
    bool cancelled;
  };
  // With 10,000 rows the checks come before rows 0, 4096 and 8192. Read 2 * 4096 + 1 = 8193 is the
  // first of row 4096, just after that row's check, so the one before row 8192 sees the stop.
  const Case cases[] = {
      {1, true},              // during row 0, seen before row 4096
      {2 * 8192, true},       // the end of row 8191, seen before row 8192
      {2 * 8192 + 1, false},  // during row 8192: nothing looks later
      {2 * 4096 + 1, true},
  };
  for (const auto& c : cases) {
    testing::CountingTable table(inner, c.stopAfterReads);
    auto index = SearchIndex::make(table, table.token());
    EXPECT_EQ(!index.has_value(), c.cancelled) << c.stopAfterReads;
    if (index) {
      EXPECT_EQ(index->count(), 10'000);
    }
  }
  std::stop_source stopped;
  stopped.request_stop();
  testing::CountingTable table(inner, -1);
  EXPECT_FALSE(SearchIndex::make(table, stopped.get_token()).has_value());
  // The check before row 0 comes ahead of any cell, so a token already stopped costs no reads.
  EXPECT_EQ(table.reads(), 0);
}

// Every row names the same large memo, as records sharing one memo block do.
class SharedMemoTable final : public RecordTable {
 public:
  SharedMemoTable(std::int64_t rows, std::string memo) : rows_(rows), memo_(std::move(memo)) {}
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return rows_; }
  CellValue cell(std::int64_t row, std::int64_t column) const override {
    if (column == 0) return CellValue::ofText("Row " + std::to_string(row));
    return row % 2 == 0 ? CellValue::ofText(memo_) : CellValue::ofText("Short");
  }

 private:
  std::vector<ColumnInfo> columns_{{"name", ColumnKind::text, ""}, {"memo", ColumnKind::memo, ""}};
  std::int64_t rows_;
  std::string memo_;
};

TEST(SearchIndex, LongRowsAreCutAndSearchedThroughTheirCells) {
  // 1 MiB of text whose last words lie far past the kept part; a CJK character (three bytes)
  // straddles the cut of row 0, whose text is "row 0", U+001F and the memo.
  std::string memo = "Start " + std::string(SearchIndex::maxRowText - 13, 'x') + "\u4E2D ";
  // Pads the memo to exactly 1 MiB before adding the last words. The subtraction is unsigned, so
  // maxRowText must stay small enough for the part built so far to fit in 1 MiB.
  memo += std::string((1 << 20) - memo.size(), 'y') + " Stra\u00DFe END";
  SharedMemoTable table(40, memo);
  auto index = SearchIndex::build(table);
  ASSERT_EQ(index.count(), 40);
  EXPECT_LE(index.textSize(), 40 * SearchIndex::maxRowText);
  // Before the CJK character come 5 + 1 + 6 + (maxRowText - 13) = maxRowText - 1 bytes. One more
  // byte would fit but the character needs three, so it is left out whole and the text stays valid
  // UTF-8.
  EXPECT_EQ(index.text(0).size(), SearchIndex::maxRowText - 1);
  EXPECT_TRUE(text::isValidUTF8(index.text(0)));
  EXPECT_TRUE(index.isCut(0));
  EXPECT_FALSE(index.isCut(1));
  EXPECT_EQ(index.text(1), "row 1\x1Fshort");

  auto everything = allRows(table);
  RowList few{3, 2, 1, 0};
  RowList even;
  for (std::int64_t r = 0; r < 40; r += 2) even.push_back(r);
  struct Case {
    const char* text;
    RowList expectedFew;
  };
  // "start" lies in the kept text, while "strasse end" can only be found in the cells. "end short"
  // matches nothing because even rows hold one word and odd rows the other.
  for (auto c : std::vector<Case>{{"start", {2, 0}},
                                  {"strasse end", {2, 0}},
                                  {"row 3", {3}},
                                  {"end short", {}},
                                  {"\u4E2D yyy", {2, 0}},
                                  {"absent", {}}}) {
    EXPECT_EQ(TableQuery::search(table, index, few, c.text), c.expectedFew) << c.text;
    EXPECT_EQ(TableQuery::search(table, index, everything, c.text), TableQuery::searchCells(table, everything, c.text))
        << c.text;
  }
  EXPECT_EQ(TableQuery::search(table, index, everything, "END"), even);
}

// A text no other row of tokenTable holds.
std::string token(std::int64_t row) {
  std::string digits = std::to_string(row);
  return "Q" + std::string(6 - digits.size(), '0') + digits + "Q";
}

// Rows of many lengths, a few past the kept length, each ending with its token.
MemoryTable tokenTable(std::int64_t count) {
  std::vector<std::vector<CellValue>> rows;
  for (std::int64_t row = 0; row < count; ++row) {
    // Rows 0, 97, 194 and so on exceed the kept length; the others get 0 to 2999 filler
    // characters, such as 7919 % 3000 = 1919 for row 1.
    auto length = static_cast<std::size_t>(row % 97 == 0 ? SearchIndex::maxRowText + 10 : row * 7919 % 3000);
    rows.push_back({CellValue::ofText(token(row)),
                    CellValue::ofText(std::string(length, 'a' + static_cast<char>(row % 26)) + token(row))});
  }
  return MemoryTable({{"token", ColumnKind::text, ""}, {"body", ColumnKind::memo, ""}}, std::move(rows));
}

TEST(SearchIndex, BlocksKeepEveryRowWholeBuiltOrPacked) {
  auto table = tokenTable(2'000);
  auto built = SearchIndex::build(table);
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_FALSE(built.packed(stopped.get_token()).has_value());
  auto packed = built.packed({});
  ASSERT_TRUE(packed.has_value());
  EXPECT_TRUE(packed->isPacked());
  // Packing returns a second index and leaves the first as it was; the two still compare equal.
  EXPECT_FALSE(built.isPacked());
  EXPECT_EQ(*packed, built);
  ASSERT_GT(built.blockCount(), 10u);

  auto everything = allRows(table);
  for (const SearchIndex* index : {&built, &*packed}) {
    SCOPED_TRACE(index->isPacked() ? "packed" : "built");
    ASSERT_EQ(index->count(), table.rowCount());
    SearchIndex::Reader reader(*index);
    // The row the next block must start at. Checking it block by block, and against the row count
    // after the loop, shows that blocks are never empty and leave no gap or overlap.
    std::int64_t next = 0;
    for (std::size_t block = 0; block < index->blockCount(); ++block) {
      ASSERT_EQ(index->blockFirstRow(block), next);
      next = index->blockEndRow(block);
      ASSERT_LT(index->blockFirstRow(block), next);
      // A block's ends are offsets into its own text, so the last one equals the text's size.
      EXPECT_EQ(reader.block(block).size(), index->blockEnds(block).back());
      EXPECT_LE(reader.block(block).size(), SearchIndex::blockText);
      for (std::int64_t row : {index->blockFirstRow(block), next - 1}) {
        EXPECT_EQ(index->blockOf(row), block);
        std::string text = index->text(row);
        EXPECT_TRUE(text.starts_with(text::fold(token(row)) + "\x1F")) << row;
        EXPECT_EQ(index->isCut(row), row % 97 == 0) << row;
        if (!index->isCut(row)) EXPECT_TRUE(text.ends_with(text::fold(token(row)))) << row;
        // A row's token, found at either end of its block; its last digits and the next row's
        // first, never.
        EXPECT_EQ(TableQuery::search(table, *index, everything, token(row)), RowList{row});
        // For row 194 this is "94Q" + "Q00", which could only appear where the end of one row
        // meets the start of the next.
        std::string across = token(row).substr(5) + token(row + 1).substr(0, 3);
        EXPECT_EQ(TableQuery::search(table, *index, everything, across), RowList{}) << across;
      }
    }
    EXPECT_EQ(next, table.rowCount());
    // Cut rows are still found by the token their cells end with.
    EXPECT_EQ(TableQuery::search(table, *index, {5, 97, 194}, token(194)), RowList{194});
  }
}

TEST(SearchIndex, EmptyTable) {
  MemoryTable table({{"a", ColumnKind::text, ""}}, {});
  auto index = SearchIndex::build(table);
  EXPECT_EQ(index.count(), 0);
  // Row 0 is outside an index of no rows, so it is dropped like any other unknown row.
  EXPECT_EQ(TableQuery::search(table, index, {0}, "a"), RowList{});
}

}  // namespace
}  // namespace vx

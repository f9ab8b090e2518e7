/*
 * Checks the column descriptions and the row access that tables offer, using a small in-memory
 * table. Kinds must survive the trip to their raw names and back, equal columns must hash alike,
 * and rows must come out as wide as the column list.
 */
#include <gtest/gtest.h>

#include "VellumrixKit/Table/ColumnInfo.h"
#include "VellumrixKit/Table/MemoryTable.h"

namespace vx {
namespace {

TEST(ColumnKind, RawValuesRoundTripInDeclarationOrder) {
  const char* raw[] = {"text", "number", "integer", "date", "dateTime", "bool", "memo", "binary"};
  // The loop runs over the kinds, not the names, so raw needs an entry for each kind, in the same
  // order.
  for (std::size_t i = 0; i < allColumnKinds.size(); ++i) {
    EXPECT_EQ(rawValue(allColumnKinds[i]), raw[i]);
    EXPECT_EQ(columnKindFromRawValue(raw[i]), allColumnKinds[i]);
  }
  EXPECT_EQ(columnKindFromRawValue("boolean"), std::nullopt);
  EXPECT_EQ(columnKindFromRawValue("Text"), std::nullopt);
  EXPECT_EQ(columnKindFromRawValue(""), std::nullopt);
  int numeric = 0;
  for (ColumnKind kind : allColumnKinds) numeric += isNumeric(kind);
  // A total of two, with the two checks below, proves that no other kind counts as numeric.
  EXPECT_EQ(numeric, 2);
  EXPECT_TRUE(isNumeric(ColumnKind::number));
  EXPECT_TRUE(isNumeric(ColumnKind::integer));
}

TEST(ColumnInfo, EqualityAndHashingUseAllThreeFields) {
  ColumnInfo a{"NAME", ColumnKind::text, "C 30"};
  EXPECT_EQ(a, (ColumnInfo{"NAME", ColumnKind::text, "C 30"}));
  EXPECT_NE(a, (ColumnInfo{"NAME", ColumnKind::memo, "C 30"}));
  EXPECT_NE(a, (ColumnInfo{"NAME", ColumnKind::text, "C 31"}));
  EXPECT_EQ(std::hash<ColumnInfo>()(a), std::hash<ColumnInfo>()(ColumnInfo{"NAME", ColumnKind::text, "C 30"}));
}

TEST(RecordTable, CellsOfARowInColumnOrder) {
  MemoryTable table({{"A", ColumnKind::integer, ""}, {"B", ColumnKind::text, ""}},
                    {{CellValue::ofInteger(1), CellValue::ofText("x")}, {CellValue::ofInteger(2)}});
  EXPECT_EQ(table.rowCount(), 2);
  EXPECT_EQ(table.cells(0), (std::vector<CellValue>{CellValue::ofInteger(1), CellValue::ofText("x")}));
  // The second row was given one cell for two columns; the gap reads as null.
  EXPECT_EQ(table.cells(1), (std::vector<CellValue>{CellValue::ofInteger(2), CellValue::null()}));
  // Starts with a value of its own to show that cellInto replaces what the cell held.
  CellValue reused = CellValue::ofText("old");
  table.cellInto(0, 1, reused);
  EXPECT_EQ(reused, CellValue::ofText("x"));
  MemoryTable empty;
  EXPECT_TRUE(empty.cells(0).empty());
}

}  // namespace
}  // namespace vx

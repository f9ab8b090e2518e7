#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "VellumrixKit/Query/RecordFilter.h"
#include "support/CountingTable.h"
#include "support/Tables.h"

namespace vx {
namespace {

using testing::allRows;
using testing::singleColumn;
using testing::texts;
using Op = RecordFilter::Op;
using Condition = RecordFilter::Condition;

RowList matching(const RecordTable& table, Op op, std::string value, std::optional<std::string> value2 = {}) {
  RecordFilter filter{{Condition{0, op, std::move(value), std::move(value2)}}, true};
  return filter.apply(table, allRows(table));
}

TEST(RecordFilterParsing, NumbersOfEitherThousandsStyle) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"1,250.50", 1250.5},
      {"1.250,50", 1250.5},
      {"$1 250.50", 1250.5},
      {"1,5", 1.5},
      {"1,500", 1500},
      {"0,500", 0.5},
      {",500", 0.5},
      {".5", 0.5},
      {"5.", 5},
      {"1.234.567", 1234567},
      {"-\u20AC3,5", -3.5},
      {"+7", 7},
      {"\t42\u00A0", 42},
      {"1.000.000,25", 1000000.25},
      {"12.34.56", {}},
      {"1,2,3", {}},
      {"1e5", {}},
      {"--5", {}},
      {"+-5", {}},
      {",", {}},
      {"", {}},
      {"abc", {}},
      {"1'000", {}},
      {"\u0661", {}},
      {"1,5.000,25", {}},
      {",500,000", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordFilter::parseNumber(c.text), c.expected) << c.text;
  }
}

TEST(RecordFilterParsing, DateRangesOfYearsMonthsAndDays) {
  using Range = std::optional<std::pair<DayDate, DayDate>>;
  auto range = [](DayDate a, DayDate b) { return Range(std::pair{a, b}); };
  struct Case {
    const char* text;
    Range expected;
  };
  const Case cases[] = {
      {"2024", range({2024, 1, 1}, {2024, 12, 31})},
      {"2024-2", range({2024, 2, 1}, {2024, 2, 29})},
      {"2023-02", range({2023, 2, 1}, {2023, 2, 28})},
      {"2024-04", range({2024, 4, 1}, {2024, 4, 30})},
      {" 2024-05-07 ", range({2024, 5, 7}, {2024, 5, 7})},
      {"0000", range({0, 1, 1}, {0, 12, 31})},
      {"2024-02-30", {}},
      {"2024-13", {}},
      {"2024-0", {}},
      {"24-05", {}},
      {"2024/05", {}},
      {"2024-05-07-01", {}},
      {"0000-05", {}},
      {"20x4", {}},
      {"", {}},
      {"-", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordFilter::parseDateRange(c.text), c.expected) << c.text;
  }
}

TEST(RecordFilterParsing, TruthValuesInEnglishAndSpanish) {
  for (const char* yes : {"Yes", " S\u00CD ", "1", "true", "t", "Y", "si"}) {
    EXPECT_EQ(RecordFilter::parseBool(yes), true) << yes;
  }
  for (const char* no : {"FALSE", "n", "No", "0", "f"}) {
    EXPECT_EQ(RecordFilter::parseBool(no), false) << no;
  }
  for (const char* neither : {"maybe", "", "yes please"}) {
    EXPECT_EQ(RecordFilter::parseBool(neither), std::nullopt) << neither;
  }
}

TEST(RecordFilterText, FoldsCaseAndAccentsAndTrims) {
  auto table =
      singleColumn(ColumnKind::text, texts({"MULLER", "m\u00FCller", "  Muller  ", "M\u00FCller GmbH", "Stra\u00DFe"}));
  EXPECT_EQ(matching(table, Op::equals, "M\u00FCller"), (RowList{0, 1, 2}));
  EXPECT_EQ(matching(table, Op::notEquals, "M\u00FCller"), (RowList{3, 4}));
  EXPECT_EQ(matching(table, Op::contains, "mull"), (RowList{0, 1, 2, 3}));
  EXPECT_EQ(matching(table, Op::contains, "STRASSE"), (RowList{4}));
  EXPECT_EQ(matching(table, Op::startsWith, "GMBH"), RowList{});
  EXPECT_EQ(matching(table, Op::startsWith, " mu"), (RowList{0, 1, 2, 3}));
}

TEST(RecordFilterText, OrdersWithNumbersByValue) {
  auto table = singleColumn(ColumnKind::text, texts({"item 10", "item 9", "a", "b", "c"}));
  EXPECT_EQ(matching(table, Op::greaterThan, "item 9"), (RowList{0}));
  EXPECT_EQ(matching(table, Op::lessThan, "b"), (RowList{2}));
  EXPECT_EQ(matching(table, Op::atLeast, "B"), (RowList{0, 1, 3, 4}));
  EXPECT_EQ(matching(table, Op::atMost, "b"), (RowList{2, 3}));
  EXPECT_EQ(matching(table, Op::between, "a", "b"), (RowList{2, 3}));
  EXPECT_EQ(matching(table, Op::between, "b", "a"), RowList{});
  EXPECT_EQ(matching(table, Op::between, "a"), (RowList{2}));
}

TEST(RecordFilterNumbers, OnlyNumericCellsTakePart) {
  auto table =
      singleColumn(ColumnKind::number, {CellValue::ofNumber(5, "5.00"), CellValue::ofInteger(5), CellValue::null(),
                                        CellValue::ofText("5"), CellValue::ofNumber(1, "1"), CellValue::ofInteger(10),
                                        CellValue::ofNumber(12.5, "12.5"), CellValue::ofUnreadable("value")});
  EXPECT_EQ(matching(table, Op::equals, "5"), (RowList{0, 1}));
  EXPECT_EQ(matching(table, Op::notEquals, "5"), (RowList{4, 5, 6}));
  EXPECT_EQ(matching(table, Op::greaterThan, "5"), (RowList{5, 6}));
  EXPECT_EQ(matching(table, Op::lessThan, "5"), (RowList{4}));
  EXPECT_EQ(matching(table, Op::atLeast, "10"), (RowList{5, 6}));
  EXPECT_EQ(matching(table, Op::atMost, "1,0"), (RowList{4}));
  EXPECT_EQ(matching(table, Op::between, "10", "1"), (RowList{0, 1, 4, 5}));
  EXPECT_EQ(matching(table, Op::between, "5", "many"), (RowList{0, 1}));
  EXPECT_EQ(matching(table, Op::equals, "five"), RowList{});
  EXPECT_EQ(matching(table, Op::contains, "5"), (RowList{0, 1, 3, 6}));
}

TEST(RecordFilterDates, YearsAndMonthsStandForTheirDays) {
  auto table = singleColumn(ColumnKind::date,
                            {CellValue::ofDate({2023, 12, 31}), CellValue::ofDate({2024, 5, 1}),
                             CellValue::ofDateTime({2024, 5, 31}, 86'399'999), CellValue::ofDate({2024, 6, 1}),
                             CellValue::ofDate({2025, 1, 1}), CellValue::ofText("2024-05-02"), CellValue::null()});
  EXPECT_EQ(matching(table, Op::equals, "2024-05"), (RowList{1, 2}));
  EXPECT_EQ(matching(table, Op::notEquals, "2024-05"), (RowList{0, 3, 4}));
  EXPECT_EQ(matching(table, Op::atMost, "2024-05"), (RowList{0, 1, 2}));
  EXPECT_EQ(matching(table, Op::greaterThan, "2024"), (RowList{4}));
  EXPECT_EQ(matching(table, Op::atLeast, "2024"), (RowList{1, 2, 3, 4}));
  EXPECT_EQ(matching(table, Op::lessThan, "2024-05-31"), (RowList{0, 1}));
  EXPECT_EQ(matching(table, Op::between, "2024-06", "2023-12-31"), (RowList{0, 1, 2, 3}));
  EXPECT_EQ(matching(table, Op::between, "2024-06", "soon"), (RowList{3}));
  EXPECT_EQ(matching(table, Op::equals, "May"), RowList{});
  EXPECT_EQ(matching(table, Op::contains, "2024-05"), (RowList{1, 2, 5}));
}

TEST(RecordFilterBools, EveryOperatorButNotEqualsAsksForEquality) {
  auto table = singleColumn(ColumnKind::boolean, {CellValue::ofBool(true), CellValue::ofBool(false),
                                                  CellValue::ofText("TRUE"), CellValue::null()});
  EXPECT_EQ(matching(table, Op::equals, "yes"), (RowList{0}));
  EXPECT_EQ(matching(table, Op::greaterThan, "true"), (RowList{0}));
  EXPECT_EQ(matching(table, Op::between, "no", "yes"), (RowList{1}));
  EXPECT_EQ(matching(table, Op::notEquals, "yes"), (RowList{1}));
  EXPECT_EQ(matching(table, Op::equals, "maybe"), RowList{});
}

TEST(RecordFilterEmptiness, NullUnreadableAndBlankCells) {
  auto table = singleColumn(ColumnKind::text, {CellValue::null(), CellValue::ofUnreadable("memo"),
                                               CellValue::ofText(" \t "), CellValue::ofText("x")});
  EXPECT_EQ(matching(table, Op::isEmpty, ""), (RowList{0, 1, 2}));
  EXPECT_EQ(matching(table, Op::isNotEmpty, ""), (RowList{3}));

  auto binary = singleColumn(ColumnKind::binary, {CellValue::null(), CellValue::ofUnreadable("block"),
                                                  CellValue::ofBinary(512), CellValue::ofBinary(0)});
  EXPECT_EQ(matching(binary, Op::isEmpty, ""), (RowList{0, 1}));
  EXPECT_EQ(matching(binary, Op::contains, "512 bytes"), (RowList{2}));
  for (Op op : {Op::equals, Op::notEquals, Op::greaterThan, Op::lessThan, Op::atLeast, Op::atMost, Op::between}) {
    EXPECT_EQ(matching(binary, op, "0", "9"), RowList{}) << RecordFilter::rawValue(op);
  }
}

TEST(RecordFilterApply, CombinesConditionsAndIgnoresMissingColumns) {
  MemoryTable table({{"name", ColumnKind::text, ""}, {"amount", ColumnKind::number, ""}},
                    {{CellValue::ofText("Ann"), CellValue::ofNumber(10, "10")},
                     {CellValue::ofText("Bob"), CellValue::ofNumber(20, "20")},
                     {CellValue::ofText("Cy"), CellValue::ofNumber(30, "30")}});
  RowList rows{2, 0, 1};
  Condition ann{0, Op::equals, "ann", {}};
  Condition big{1, Op::atLeast, "20", {}};
  Condition unreadable{1, Op::atLeast, "lots", {}};
  Condition missing{99, Op::equals, "x", {}};

  EXPECT_EQ((RecordFilter{{missing}, true}.apply(table, rows)), rows);
  EXPECT_EQ((RecordFilter{{}, false}.apply(table, rows)), rows);
  EXPECT_EQ((RecordFilter{{ann, big}, true}.apply(table, rows)), RowList{});
  EXPECT_EQ((RecordFilter{{ann, big}, false}.apply(table, rows)), (RowList{2, 0, 1}));
  EXPECT_EQ((RecordFilter{{unreadable, ann}, false}.apply(table, rows)), (RowList{0}));
  EXPECT_EQ((RecordFilter{{missing, big}, true}.apply(table, rows)), (RowList{2, 1}));
}

TEST(RecordFilterApply, StopsAfterTheFirstDecidingCondition) {
  MemoryTable inner({{"a", ColumnKind::text, ""}, {"b", ColumnKind::text, ""}},
                    {{CellValue::ofText("x"), CellValue::ofText("y")}});
  Condition onA{0, Op::equals, "x", {}};
  Condition onB{1, Op::equals, "y", {}};
  testing::CountingTable anyOf(inner, -1);
  EXPECT_EQ((RecordFilter{{onA, onB}, false}.apply(anyOf, {0})), (RowList{0}));
  EXPECT_EQ(anyOf.reads(), 1);
  testing::CountingTable allOf(inner, -1);
  EXPECT_EQ((RecordFilter{{onB, onA}, true}.apply(allOf, {0})), (RowList{0}));
  EXPECT_EQ(allOf.reads(), 2);
}

// One condition reads one cell a row, so stopping after read k falls between the checks.
TEST(RecordFilterApply, LooksForCancellationEvery4096Positions) {
  std::vector<CellValue> cells(4097, CellValue::ofText("a"));
  auto inner = singleColumn(ColumnKind::text, cells);
  RecordFilter filter{{Condition{0, Op::contains, "a", {}}}, true};
  RowList rows4096(4096, 0), rows4097(4097, 0);

  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(filter.apply(inner, rows4096, stopped.get_token()), RowList{});

  const testing::StopCase cases[] = {
      {rows4096, 1, false},     // no look after position 0
      {rows4096, 4096, false},  // one look only for 4096 rows
      {rows4097, 4096, true},   // the look before position 4096
      {rows4097, 4097, false},  // nothing looks after it
  };
  for (const auto& c : cases) {
    testing::CountingTable table(inner, c.stopAfterReads);
    auto kept = filter.apply(table, c.rows, table.token());
    EXPECT_EQ(kept.empty(), c.cancelled) << c.rows.size() << " rows, stop after " << c.stopAfterReads;
    if (!c.cancelled) {
      EXPECT_EQ(kept.size(), c.rows.size());
    }
  }
}

TEST(RecordFilterCondition, Usability) {
  struct Case {
    Condition condition;
    ColumnKind kind;
    bool usable;
  };
  const Case cases[] = {
      {{0, Op::greaterThan, "abc", {}}, ColumnKind::number, false},
      {{0, Op::contains, "abc", {}}, ColumnKind::number, true},
      {{0, Op::greaterThan, "1,5", {}}, ColumnKind::integer, true},
      {{0, Op::between, "1", {}}, ColumnKind::text, false},
      {{0, Op::between, "1", {}}, ColumnKind::number, false},
      {{0, Op::between, "1", "x"}, ColumnKind::number, false},
      {{0, Op::between, "1", "9"}, ColumnKind::number, true},
      {{0, Op::between, "2024", "2025-01"}, ColumnKind::date, true},
      {{0, Op::atLeast, "May", {}}, ColumnKind::dateTime, false},
      {{0, Op::startsWith, "May", {}}, ColumnKind::date, true},
      {{0, Op::greaterThan, "true", {}}, ColumnKind::boolean, false},
      {{0, Op::notEquals, "no", {}}, ColumnKind::boolean, true},
      {{0, Op::equals, "maybe", {}}, ColumnKind::boolean, false},
      {{0, Op::equals, "x", {}}, ColumnKind::binary, false},
      {{0, Op::equals, " \t", {}}, ColumnKind::text, false},
      {{0, Op::equals, "x", {}}, ColumnKind::memo, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.condition.isUsable(c.kind), c.usable)
        << RecordFilter::rawValue(c.condition.op) << " " << c.condition.value << " on " << rawValue(c.kind);
  }
  for (ColumnKind kind : allColumnKinds) {
    EXPECT_TRUE((Condition{0, Op::isEmpty, "", {}}.isUsable(kind)));
    EXPECT_TRUE((Condition{0, Op::isNotEmpty, "", {}}.isUsable(kind)));
  }
}

TEST(RecordFilterOp, RawValuesRoundTrip) {
  for (Op op : RecordFilter::allOps) {
    EXPECT_EQ(RecordFilter::opFromRawValue(RecordFilter::rawValue(op)), op);
    EXPECT_EQ(RecordFilter::needsValue(op), op != Op::isEmpty && op != Op::isNotEmpty);
  }
  EXPECT_EQ(RecordFilter::rawValue(Op::atLeast), "atLeast");
  EXPECT_EQ(RecordFilter::opFromRawValue("AtLeast"), std::nullopt);
}

TEST(RecordFilterEquality, Value2AbsentDiffersFromPresent) {
  Condition a{1, Op::between, "1", "2"};
  Condition b{1, Op::between, "1", {}};
  EXPECT_NE(a, b);
  EXPECT_EQ(a, (Condition{1, Op::between, "1", "2"}));
  EXPECT_NE((RecordFilter{{a, b}, true}), (RecordFilter{{b, a}, true}));
  EXPECT_NE((RecordFilter{{a}, true}), (RecordFilter{{a}, false}));
  EXPECT_EQ(std::hash<RecordFilter>()(RecordFilter{{a}, true}), std::hash<RecordFilter>()(RecordFilter{{a}, true}));
}

TEST(RecordFilterJSON, RoundTripsAndLeavesOutAbsentValue2) {
  RecordFilter filter{{Condition{2, Op::between, "1", "9"}, Condition{0, Op::isEmpty, "", {}}}, false};
  auto json = filter.toJSON();
  EXPECT_EQ(json["conditions"][1].count("value2"), 0u);
  EXPECT_EQ(json["conditions"][0]["op"], "between");
  EXPECT_EQ(RecordFilter::decodeJSON(filter.encodeJSON()), filter);
  auto withNull = RecordFilter::decodeJSON(
      R"({"matchAll": true, "conditions": [{"column": 1, "op": "equals", "value": "x", "value2": null}]})");
  EXPECT_EQ(withNull, (RecordFilter{{Condition{1, Op::equals, "x", {}}}, true}));
}

TEST(RecordFilterJSON, RejectsMissingKeysWrongTypesAndUnknownOperators) {
  const char* bad[] = {
      R"({"conditions": []})",
      R"({"matchAll": true})",
      R"({"conditions": [], "matchAll": 1})",
      R"({"conditions": {}, "matchAll": true})",
      R"({"conditions": [{"op": "equals", "value": "x"}], "matchAll": true})",
      R"({"conditions": [{"column": 1.5, "op": "equals", "value": "x"}], "matchAll": true})",
      R"({"conditions": [{"column": "1", "op": "equals", "value": "x"}], "matchAll": true})",
      R"({"conditions": [{"column": 18446744073709551615, "op": "equals", "value": "x"}], "matchAll": true})",
      R"({"conditions": [{"column": 1, "op": "Equals", "value": "x"}], "matchAll": true})",
      R"({"conditions": [{"column": 1, "op": "equals", "value": 5}], "matchAll": true})",
      R"({"conditions": [{"column": 1, "op": "equals"}], "matchAll": true})",
      R"({"conditions": [{"column": 1, "op": "between", "value": "1", "value2": 2}], "matchAll": true})",
      R"([])",
      R"({"conditions": [], "matchAll": true)",
  };
  for (const char* text : bad) {
    EXPECT_THROW(RecordFilter::decodeJSON(text), RecordFilterDecodingError) << text;
  }
}

TEST(RecordFilterJSON, EncodesBrokenUTF8WithoutThrowing) {
  RecordFilter filter{{Condition{0, Op::contains, std::string("caf\xC3", 4), {}}}, true};
  EXPECT_NO_THROW(filter.encodeJSON());
}

}  // namespace
}  // namespace vx

/*
 * Tests writing a table to a SQLite database and the naming rules that go with it. Most tests fill
 * a MemoryTable, pass SE::write a list of row indexes, and read the result back with the sqlite3
 * command line tool, so the checks do not rely on the exporter's own view of the file. The row
 * list decides which records are written and in what order, repeats included. The other tests
 * cover what a caller sees around the file itself: replacement, held descriptors, relative paths,
 * and what remains after a failure. The sqlite3 tool must be installed, and one test reads /proc.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>

#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/DBFLoader.h"
#include "VellumrixKit/Export/SQLiteExport.h"
#include "VellumrixKit/Table/MemoryTable.h"
#include "support/ExportTestSupport.h"

namespace vx {
namespace {

using testing::column;
using testing::runCommand;
using testing::shellQuoted;
using testing::TempFolder;
namespace SE = SQLiteExport;

// What the sqlite3 tool prints for a query, one row a line, fields split by "|".
std::string query(const std::filesystem::path& database, const std::string& sql) {
  // Opened read-only, so a check cannot alter the file it inspects. Both arguments are
  // shell-quoted because paths and SQL here contain quotes, spaces and question marks. A line
  // break inside a value is printed as it is, so one row may span several lines.
  auto result = runCommand("sqlite3 -readonly " + shellQuoted(database) + " " + shellQuoted(sql));
  EXPECT_EQ(result.status, 0) << result.output;
  return result.output;
}

std::string schema(const std::filesystem::path& database) {
  // Lists every object in the database, so a leftover table or an extra index would show up in the
  // comparison too.
  return query(database, "SELECT type, name, sql FROM sqlite_master");
}

TEST(SQLiteExportTests, TableNames) {
  // SQLite reserves names that begin with "sqlite_" in any letter case and refuses to create such
  // tables. Plain "sqlite" has no underscore and stays as it is.
  std::pair<std::string_view, std::string_view> cases[] = {
      {"", "table1"},
      {"sqlite_master", "table_sqlite_master"},
      {"SQLITE_x", "table_SQLITE_x"},
      {"Sqlite_Sequence", "table_Sqlite_Sequence"},
      {"sqlite", "sqlite"},
      {"customers", "customers"},
  };
  for (auto [name, safe] : cases) EXPECT_EQ(SE::safeTableName(name), safe) << name;
  EXPECT_EQ(SE::quotedIdentifier(R"(a"b)"), R"("a""b")");
}

TEST(SQLiteExportTests, UniqueColumnNames) {
  using Names = std::vector<std::string>;
  // SQLite column names ignore case, so a clash is one without regard to case, and the first
  // holder keeps its name. In the first case "name" clashes with "Name" and becomes "name_2", then
  // "NAME_2" clashes with that new name and becomes "NAME_2_2". An empty name takes its position,
  // here "column4", and is numbered again if that is taken. Case is also ignored for É and é, but
  // ß and SS stay different.
  std::pair<Names, Names> cases[] = {
      {{"Name", "name", "NAME_2", ""}, {"Name", "name_2", "NAME_2_2", "column4"}},
      {{"a", "A", "a_2"}, {"a", "A_2", "a_2_2"}},
      {{"", "", "column1"}, {"column1", "column2", "column1_2"}},
      {{"column2", ""}, {"column2", "column2_2"}},
      {{"Straße", "STRASSE", "straße"}, {"Straße", "STRASSE", "straße_2"}},
      {{"ÉTÉ", "été"}, {"ÉTÉ", "été_2"}},
  };
  for (const auto& [names, unique] : cases) EXPECT_EQ(SE::uniqueColumnNames(names), unique);
}

TEST(SQLiteExportTests, WritesSchemaAndValuesByKind) {
  // The last column, "name", differs from the first only by case and so is written as "name_2".
  // The lowest 64-bit integer is spelled as a subtraction because its digits without the sign do
  // not fit a signed literal.
  MemoryTable table(
      {column("Name", ColumnKind::text), column("Amount", ColumnKind::number), column("Count", ColumnKind::integer),
       column("Day", ColumnKind::date), column("Stamp", ColumnKind::dateTime), column("Flag", ColumnKind::boolean),
       column("Blob", ColumnKind::binary), column("Notes", ColumnKind::memo), column("name", ColumnKind::text)},
      {
          {CellValue::ofText("Alice"), CellValue::ofNumber(12.5, "12.50"), CellValue::ofInteger(42),
           CellValue::ofDate({2024, 5, 1}), CellValue::ofDateTime({2024, 5, 1}, 49'500'999), CellValue::ofBool(true),
           CellValue::ofBinary(512), CellValue::ofText("x'); DROP TABLE t; --"), CellValue::ofText("")},
          {CellValue::null(), CellValue::ofNumber(7, "7"), CellValue::ofNumber(12.5, "12.5"),
           CellValue::ofDate({1899, 12, 31}), CellValue::ofDateTime({2000, 1, 1}, -5), CellValue::ofBool(false),
           CellValue::ofUnreadable("memo"), CellValue::ofText("Zeile 1\nZeile 2"), CellValue::null()},
          {CellValue::ofText("=1+1"), CellValue::ofNumber(std::numeric_limits<double>::infinity(), "1e999"),
           CellValue::ofInteger(-9'223'372'036'854'775'807 - 1), CellValue::null(), CellValue::null(),
           CellValue::null(), CellValue::null(), CellValue::null(), CellValue::null()},
      });
  TempFolder folder;
  // Row 0 is asked for twice and must be written twice. The quotes in the table name have to be
  // doubled in the SQL.
  SE::write(table, {0, 1, 2, 0}, "Kunden \"2024\"", folder / "out.sqlite");
  EXPECT_EQ(schema(folder / "out.sqlite"),
            "table|Kunden \"2024\"|CREATE TABLE \"Kunden \"\"2024\"\"\" (\"Name\" TEXT, \"Amount\" REAL, "
            "\"Count\" INTEGER, \"Day\" TEXT, \"Stamp\" TEXT, \"Flag\" INTEGER, \"Blob\" BLOB, \"Notes\" TEXT, "
            "\"name_2\" TEXT)\n");
  // quote() tells NULL from an empty text and typeof() shows the storage class. The time
  // 49,500,999 ms is 13:45:00.999 and loses its fraction; -5 ms becomes midnight. 12.5 stays a
  // real in the INTEGER column, while 7 becomes 7.0 in the REAL one. Infinity, binary and
  // unreadable cells all become NULL.
  EXPECT_EQ(query(folder / "out.sqlite",
                  "SELECT quote(Name), quote(Amount), typeof(Amount), quote(Count), typeof(Count), quote(Day), "
                  "quote(Stamp), quote(Flag), quote(Blob), quote(Notes), quote(name_2) FROM \"Kunden \"\"2024\"\"\""),
            "'Alice'|12.5|real|42|integer|'2024-05-01'|'2024-05-01 13:45:00'|1|NULL|'x''); DROP TABLE t; --'|''\n"
            "NULL|7.0|real|12.5|real|'1899-12-31'|'2000-01-01 00:00:00'|0|NULL|'Zeile 1\nZeile 2'|NULL\n"
            "'=1+1'|NULL|null|-9223372036854775808|integer|NULL|NULL|NULL|NULL|NULL|NULL\n"
            "'Alice'|12.5|real|42|integer|'2024-05-01'|'2024-05-01 13:45:00'|1|NULL|'x''); DROP TABLE t; --'|''\n");
}

// A number column whose whole numbers pass 15 digits would read back rounded as REAL.
TEST(SQLiteExportTests, NumbersThatWouldLoseDigitsMakeTheirColumnText) {
  // One value is enough to turn the whole column to TEXT, and then its other cells are stored as
  // text too: 7 becomes '7'. An integer column switches when a whole number leaves the 64-bit
  // range, so 9223372036854775807 stays and 9223372036854775808 does not. Values come from the
  // digits and not from the double, which is only 9.2e18 in both. In a number column significant
  // digits count: 1000000000000000000 has one and stays REAL, 1234567890123456789 has nineteen and
  // does not.
  struct Case {
    ColumnKind kind;
    std::vector<CellValue> cells;
    std::string_view type;
    std::string_view values;  // quote() of each row
  } cases[] = {
      {ColumnKind::integer,
       {CellValue::ofNumber(12, "12"), CellValue::ofNumber(1.2345678901234567e19, "12345678901234567890")},
       "TEXT",
       "'12'\n'12345678901234567890'\n"},
      {ColumnKind::integer, {CellValue::ofInteger(5), CellValue::ofNumber(12.5, "12.5")}, "INTEGER", "5\n12.5\n"},
      {ColumnKind::integer, {CellValue::ofNumber(-12, "-0012"), CellValue::ofInteger(7)}, "INTEGER", "-12\n7\n"},
      {ColumnKind::integer,
       {CellValue::ofNumber(5, "+5"), CellValue::ofNumber(-9.2e18, "-9223372036854775808"),
        CellValue::ofNumber(9.2e18, "9223372036854775807"), CellValue::ofNumber(3, "00000000000000000000003")},
       "INTEGER",
       "5\n-9223372036854775808\n9223372036854775807\n3\n"},
      {ColumnKind::integer, {CellValue::ofNumber(9.2e18, "9223372036854775808")}, "TEXT", "'9223372036854775808'\n"},
      {ColumnKind::integer, {CellValue::ofNumber(-9.2e18, "-9223372036854775809")}, "TEXT", "'-9223372036854775809'\n"},
      {ColumnKind::integer,
       {CellValue::ofInteger(7), CellValue::ofNumber(1e25, "10000000000000000000000000")},
       "TEXT",
       "'7'\n'10000000000000000000000000'\n"},
      {ColumnKind::number,
       {CellValue::ofNumber(12.5, "12.50"), CellValue::ofNumber(7, "7"), CellValue::ofNumber(1500, "1.5E3")},
       "REAL",
       "12.5\n7.0\n1500.0\n"},
      {ColumnKind::number,
       {CellValue::ofNumber(1.0, "1"), CellValue::ofNumber(3.141592653589793, "3.14159265358979323846")},
       "TEXT",
       "'1'\n'3.14159265358979323846'\n"},
      {ColumnKind::number,
       {CellValue::ofNumber(1.2345678901234568e18, "1234567890123456789")},
       "TEXT",
       "'1234567890123456789'\n"},
      {ColumnKind::number,
       {CellValue::ofNumber(1e18, "1000000000000000000"), CellValue::null()},
       "REAL",
       "1.0e+18\nNULL\n"},
      {ColumnKind::text,
       {CellValue::ofNumber(1.2345678901234568e18, "1234567890123456789")},
       "TEXT",
       "'1234567890123456789'\n"},
  };
  TempFolder folder;
  int n = 0;
  for (const auto& c : cases) {
    MemoryTable table({column("v", c.kind)}, {});
    RowList rows;
    for (const auto& cell : c.cells) {
      // The row count before the insert is the index the new row will get, so this must come
      // before addRow.
      rows.push_back(table.rowCount());
      table.addRow({cell});
    }
    // Each case gets its own file, and the number in the name is the one shown when a check fails.
    auto path = folder / ("case" + std::to_string(++n) + ".sqlite");
    SE::write(table, rows, "t", path);
    EXPECT_EQ(query(path, "SELECT sql FROM sqlite_master"), "CREATE TABLE \"t\" (\"v\" " + std::string(c.type) + ")\n")
        << n;
    EXPECT_EQ(query(path, "SELECT quote(v) FROM t"), c.values) << n;
  }
}

// Rows go in batches with a one-row tail; a number found late that needs a text column makes
// the whole table be written again, in the same order.
TEST(SQLiteExportTests, ManyRowsKeepTheirOrderAcrossBatchesAndALateTextColumn) {
  // Without the long number the column stays REAL; with it the same rows must come out in the same
  // order, but as TEXT.
  for (bool lateLongNumber : {false, true}) {
    MemoryTable table({column("n", ColumnKind::number), column("s", ColumnKind::text)}, {});
    for (int i = 0; i < 40; ++i) {
      // The condition covers both tests before the ?, so only row 37 of the second run gets the
      // long digits. Its double is still 37.5: the digits alone must trigger the change.
      std::string digits = lateLongNumber && i == 37 ? "12345678901234567.5" : std::to_string(i) + ".5";
      table.addRow({CellValue::ofNumber(i + 0.5, digits), CellValue::ofText("row " + std::to_string(i))});
    }
    RowList rows;
    // Exported backwards and then row 3 twice more, 42 rows in all, so the order of the list
    // cannot be mistaken for the order of the table.
    for (int i = 39; i >= 0; --i) rows.push_back(i);
    rows.push_back(3);
    rows.push_back(3);
    TempFolder folder;
    SE::write(table, rows, "t", folder / "many.sqlite");
    std::string expected;
    for (std::int64_t row : rows) {
      std::string number = std::to_string(row) + ".5";
      // quote() puts text in apostrophes, so row 3 reads 3.5 from a REAL column and '3.5' from a
      // TEXT one.
      if (lateLongNumber) number = row == 37 ? "'12345678901234567.5'" : "'" + number + "'";
      expected += number + "|'row " + std::to_string(row) + "'\n";
    }
    // Sorting by rowid gives the order in which the rows were inserted.
    EXPECT_EQ(query(folder / "many.sqlite", "SELECT quote(n), quote(s) FROM t ORDER BY rowid"), expected);
    EXPECT_EQ(query(folder / "many.sqlite", "SELECT sql FROM sqlite_master"),
              std::string("CREATE TABLE \"t\" (\"n\" ") + (lateLongNumber ? "TEXT" : "REAL") + ", \"s\" TEXT)\n");
  }
}

// A database of many megabytes goes to the disk while it is written: it is whole and readable
// afterwards, and no descriptor is left open behind it.
TEST(SQLiteExportTests, ALargeDatabaseIsWholeAndLeavesNoDescriptorOpen) {
  auto openDescriptors = [] {
    // Walking the directory opens a descriptor of its own. It is in both counts, so the comparison
    // still holds.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  MemoryTable table({column("i", ColumnKind::integer), column("s", ColumnKind::text)}, {});
  constexpr int count = 40'000;
  for (int i = 0; i < count; ++i) {
    // The letter depends on the row, so a page that was lost, repeated or misplaced changes the
    // result of the query below.
    table.addRow({CellValue::ofInteger(i), CellValue::ofText(std::string(1000, static_cast<char>('a' + i % 26)))});
  }
  RowList rows(count);
  std::iota(rows.begin(), rows.end(), 0);
  TempFolder folder;
  // Taken after the table and the folder exist, so that only SE::write lies between the two
  // counts.
  auto before = openDescriptors();
  SE::write(table, rows, "t", folder / "large.sqlite");
  EXPECT_EQ(openDescriptors(), before);
  // That is 33,554,432 bytes; the texts alone make up 40,000,000.
  EXPECT_GT(std::filesystem::file_size(folder / "large.sqlite"), 32u << 20);
  // The sum of 0 to 39,999 is 799,980,000. min() is 1 only if the first and the last character of
  // every row match its index.
  EXPECT_EQ(query(folder / "large.sqlite",
                  "PRAGMA integrity_check; SELECT count(*), sum(i), sum(length(s)), "
                  "min(substr(s, 1, 1) = char(97 + i % 26) AND substr(s, 1000) = char(97 + i % 26)) FROM t"),
            "ok\n40000|799980000|40000000|1\n");
}

// The library refuses more than 2,000 columns: its own message comes back.
TEST(SQLiteExportTests, AStatementTheLibraryRefusesFailsWithItsMessage) {
  std::vector<ColumnInfo> columns;
  for (int c = 0; c < 2001; ++c) columns.push_back(column("c" + std::to_string(c), ColumnKind::integer));
  MemoryTable table(columns, {});
  TempFolder folder;
  try {
    // The row list is empty, so the refusal comes from creating the table and not from inserting
    // rows.
    SE::write(table, {}, "wide", folder / "wide.sqlite");
    ADD_FAILURE() << "2,001 columns should fail";
  } catch (const SE::Failure& failure) {
    EXPECT_EQ(failure.message(), "too many columns on wide");
  }
  // The writer does not remove the file when it fails; that is left to the caller.
  EXPECT_TRUE(std::filesystem::exists(folder / "wide.sqlite"));
}

TEST(SQLiteExportTests, ATableWithoutColumnsWritesRecordNumbers) {
  // Five rows without cells: the row count is all that such a table has to export.
  MemoryTable table({}, {{}, {}, {}, {}, {}});
  TempFolder folder;
  // The numbers are one more than the row indexes and follow the list, so 4 and 0 give 5 and 1.
  SE::write(table, {4, 0}, "", folder / "r.sqlite");
  EXPECT_EQ(schema(folder / "r.sqlite"), "table|table1|CREATE TABLE \"table1\" (\"record\" INTEGER)\n");
  EXPECT_EQ(query(folder / "r.sqlite", "SELECT record FROM table1"), "5\n1\n");
}

TEST(SQLiteExportTests, ReplacesAnExistingFileAndWritesEmptyTables) {
  MemoryTable table({column("a", ColumnKind::text)}, {{CellValue::ofText("x")}});
  TempFolder folder;
  // Content that SQLite could not open as a database, so the write succeeds only if the old bytes
  // are discarded first.
  testing::writeFile(folder / "old.sqlite", "not a database at all");
  // The table has a row, but the list is empty, so the result has a schema and no records.
  SE::write(table, {}, "sqlite_master", folder / "old.sqlite");
  EXPECT_EQ(schema(folder / "old.sqlite"),
            "table|table_sqlite_master|CREATE TABLE \"table_sqlite_master\" (\"a\" TEXT)\n");
  EXPECT_EQ(query(folder / "old.sqlite", "SELECT count(*) FROM table_sqlite_master"), "0\n");
  // The second write replaces the first database: its table must be gone, not stand beside the new
  // one.
  SE::write(table, {0}, "t", folder / "old.sqlite");
  EXPECT_EQ(schema(folder / "old.sqlite"), "table|t|CREATE TABLE \"t\" (\"a\" TEXT)\n");
}

// A caller may hand over a file it holds open, to sync and rename it later: the database goes
// into that very file, and its bytes are those of a database written to a new file. Real tables
// of every kind the corpus holds.
TEST(SQLiteExportTests, AFileHeldOpenGetsTheBytesOfANewFile) {
  const std::filesystem::path corpus = std::filesystem::path(VX_CORPUS_DIR) / "dbf";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int tables = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().extension() != ".dbf") continue;
    std::optional<DBFTable> table;
    try {
      // Declared outside the try so that the table outlives it. A file the loader refuses is
      // passed over and does not count towards the total.
      table = DBFLoader::load(entry.path());
    } catch (const DBFError&) {
      continue;
    }
    std::string name = entry.path().stem().string();
    RowList rows(static_cast<std::size_t>(table->rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    TempFolder folder;
    SE::write(*table, rows, name, folder / "new.sqlite");
    testing::writeFile(folder / "held.sqlite", "what the caller had written so far");
    // Opened before the write, because the descriptor follows the file and not its name. If the
    // writer deleted the file or renamed another one over it, the reads below would still return
    // the old text.
    int held = ::open((folder / "held.sqlite").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    SE::write(*table, rows, name, folder / "held.sqlite");
    // Two separate writes of the same table must agree byte for byte, so nothing that varies
    // between runs may enter the database.
    std::string expected = testing::readFile(folder / "new.sqlite");
    EXPECT_EQ(testing::readFile(folder / "held.sqlite"), expected) << name;
    // One byte more than expected, so a file that is longer than it should be makes pread return a
    // larger count.
    std::string throughHeld(expected.size() + 1, '\0');
    EXPECT_EQ(::pread(held, throughHeld.data(), throughHeld.size(), 0), static_cast<ssize_t>(expected.size())) << name;
    throughHeld.resize(expected.size());
    // Compared as a bool, so a mismatch reports the table's name and not two whole databases.
    EXPECT_TRUE(throughHeld == expected) << name;
    ::close(held);
    ++tables;
  }
  // Keeps the test from passing when the folder is there but next to nothing in it could be
  // loaded.
  EXPECT_GT(tables, 5);
}

// A relative name that begins with "file:" is a file of that name, never a URI the library
// would interpret (here: an in-memory database and no file at all).
TEST(SQLiteExportTests, RelativePathsAreMadeAbsolute) {
  MemoryTable table({column("a", ColumnKind::integer)}, {{CellValue::ofInteger(3)}});
  TempFolder folder;
  // The working directory belongs to the whole process. It has to be put back for the tests that
  // follow and before the temporary folder goes away.
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  // The macro catches an exception and only records it, so the line that restores the directory
  // runs either way.
  EXPECT_NO_THROW(SE::write(table, {0}, "t", "file:x.sqlite?mode=memory"));
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::exists(folder / "file:x.sqlite?mode=memory"));
  EXPECT_EQ(query(folder / "file:x.sqlite?mode=memory", "SELECT a FROM t"), "3\n");
}

TEST(SQLiteExportTests, AFileThatCannotBeOpenedFailsWithOpen) {
  MemoryTable table({column("a", ColumnKind::text)}, {});
  TempFolder folder;
  // The second path is a directory with something in it, so it can neither be opened as a file nor
  // be cleared away by a plain remove. The first path lacks its parent folder.
  std::filesystem::create_directories(folder / "dir" / "inside");
  for (auto path : {folder / "missing" / "x.sqlite", folder / "dir"}) {
    try {
      SE::write(table, {}, "t", path);
      ADD_FAILURE() << path;
    } catch (const SE::Failure& failure) {
      // Both causes give the same failure, whose message is just the step that failed.
      EXPECT_EQ(failure, SE::Failure::sqlite("open"));
      EXPECT_EQ(failure.message(), "open");
    }
  }
}

// A cell that throws part-way leaves the connection closed and the file for the caller to delete.
TEST(SQLiteExportTests, AFailingTableLeavesTheFileClosed) {
  // Reports ten rows, but any read of row 5 throws, whichever column is asked for.
  class Failing final : public RecordTable {
   public:
    const std::vector<ColumnInfo>& columns() const override { return columns_; }
    std::int64_t rowCount() const override { return 10; }
    CellValue cell(std::int64_t row, std::int64_t) const override {
      if (row == 5) throw std::runtime_error("damaged");
      return CellValue::ofText("ok");
    }

   private:
    std::vector<ColumnInfo> columns_{ColumnInfo{"a", ColumnKind::text, ""}};
  } table;
  TempFolder folder;
  // Rows 0 and 1 are read without trouble before row 5 throws. The table's own exception must
  // reach the caller unchanged, not wrapped in an SE::Failure.
  EXPECT_THROW(SE::write(table, {0, 1, 5}, "t", folder / "f.sqlite"), std::runtime_error);
  EXPECT_TRUE(std::filesystem::exists(folder / "f.sqlite"));
  // The table exists, or the query itself would fail, but the two good rows must not appear: a
  // broken export leaves no partial data in it.
  EXPECT_EQ(query(folder / "f.sqlite", "SELECT count(*) FROM t"), "0\n");
}

}  // namespace
}  // namespace vx

/*
 * Tests the CSV and XLSX exports, from the small text rules up to whole files. CSV output is
 * compared as bytes. Workbooks are written to a temporary folder and unpacked with unzip, and the
 * sheet XML is compared between its fixed start and end; some are also read by openpyxl to show
 * that another program sees the intended values. One mixed table feeds both formats, which makes
 * their differences visible: CSV keeps each number's own text, while XLSX chooses between a
 * number, a date and a string. The tests need unzip, and Python with openpyxl, on the machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VellumrixKit/Export/TableExport.h"
#include "VellumrixKit/Table/MemoryTable.h"
#include "support/ExportTestSupport.h"

namespace vx {
namespace {

using testing::column;
using testing::runCommand;
using testing::shellQuoted;
using testing::TempFolder;
namespace TE = TableExport;

// The natural order, every row once. Tests about order or repeats spell out their lists instead.
RowList allRows(const RecordTable& table) {
  RowList rows;
  for (std::int64_t r = 0; r < table.rowCount(); ++r) rows.push_back(r);
  return rows;
}

// Repeats whole pieces, which the fill constructor of std::string cannot do for characters of
// several bytes such as é or an emoji.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s.append(piece);
  return s;
}

// One part of a package, read back by unzip.
std::string part(const ByteBuffer& package, const std::string& name) {
  TempFolder folder;
  testing::writeFile(folder / "book.xlsx", package.view());
  std::string pattern;  // unzip takes names as wildcard patterns
  for (char ch : name) {
    // Needed for "[Content_Types].xml": unescaped, the brackets would stand for a single character
    // from that set. The shell quoting below passes the backslashes on to unzip.
    if (ch == '[' || ch == ']') pattern.push_back('\\');
    pattern.push_back(ch);
  }
  // With -p unzip prints just the part's bytes. The exit status is not checked here, so a missing
  // part shows only in the caller's comparison.
  return runCommand("unzip -p " + shellQuoted(folder / "book.xlsx") + " " + shellQuoted(pattern)).output;
}

// Everything before the first row. It does not depend on the table, so any change to the writer's
// fixed start must be made here too. The pane keeps row 1 in view, which openpyxl reports as
// "frozen A2".
constexpr std::string_view sheetStart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns="http://schemas.openxmlformats.org/)"
    R"(spreadsheetml/2006/main"><sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" )"
    R"(activePane="bottomLeft" state="frozen"/></sheetView></sheetViews><sheetData>)";

// The sheet data of a one-column workbook, between the fixed start and end.
std::string sheetData(const RecordTable& table, const RowList& rows, TE::Workbook* workbook = nullptr) {
  TE::Workbook book = TE::xlsx(table, rows, "s");
  std::string sheet = part(book.data, "xl/worksheets/sheet1.xml");
  // Only the counter is handed back; the caller's data buffer stays as it was.
  if (workbook) workbook->cutCells = book.cutCells;
  EXPECT_TRUE(sheet.starts_with(sheetStart)) << sheet.substr(0, 400);
  EXPECT_TRUE(sheet.ends_with("</sheetData></worksheet>"));
  // The closing tags are 24 bytes long. The failed checks above do not stop the function, and
  // without this guard a short sheet would make the unsigned subtraction wrap around.
  if (sheet.size() < sheetStart.size() + 24) return sheet;
  return sheet.substr(sheetStart.size(), sheet.size() - sheetStart.size() - 24);
}

std::string oneCellSheet(CellValue value) {
  // The column is declared as text whatever the value is, so these checks show that the kind of
  // the cell, not that of its column, decides the XML.
  MemoryTable table({column("v", ColumnKind::text)}, {{std::move(value)}});
  std::string data = sheetData(table, {0});
  std::string header = R"(<row r="1"><c r="A1" t="inlineStr" s="1"><is><t xml:space="preserve">v</t></is></c></row>)";
  EXPECT_TRUE(data.starts_with(header));
  // What is left is row 2 alone, without the bold header row.
  return data.substr(header.size());
}

// Every filled cell as openpyxl sees it: "A1 s:text", "B2 n:12.5", "C2 d:2024-05-01T00:00:00", "D2 b:True".
constexpr const char* openpyxlDump = R"PY(
import sys, datetime, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
print("sheets", book.sheetnames, "frozen", sheet.freeze_panes)
for row in sheet.iter_rows():
    for cell in row:
        v = cell.value
        if v is None:
            continue
        if isinstance(v, bool): text = "b:" + str(v)
        elif isinstance(v, (int, float)): text = "n:" + repr(v)
        elif isinstance(v, datetime.datetime): text = "d:" + v.isoformat()
        else: text = "s:" + v
        print(cell.coordinate, ("bold " if cell.font.b else "") + text)
)PY";

std::string readWithOpenpyxl(const ByteBuffer& package) {
  TempFolder folder;
  testing::writeFile(folder / "book.xlsx", package.view());
  // The script asks for bool before int because Python's bool is a subclass of int; the other way
  // round True would be printed as a number.
  testing::writeFile(folder / "dump.py", openpyxlDump);
  auto result =
      runCommand("/usr/bin/python3 " + shellQuoted(folder / "dump.py") + " " + shellQuoted(folder / "book.xlsx"));
  EXPECT_EQ(result.status, 0) << result.output;
  // Checks the archive itself, including the checksum of each entry, which openpyxl reading its
  // values need not reveal.
  auto tested = runCommand("unzip -t " + shellQuoted(folder / "book.xlsx"));
  EXPECT_EQ(tested.status, 0) << tested.output;
  return result.output;
}

TEST(TableExportTests, ColumnLetters) {
  // Numbering starts at 1 and has no zero digit: 27 is 1 × 26 + 1, so AA, and 702 is 26 × 26 + 26,
  // so ZZ, after which a third letter starts. 16384 is the last column an XLSX sheet can have.
  std::pair<std::int64_t, std::string_view> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {52, "AZ"},
                                                       {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (auto [n, letters] : cases) EXPECT_EQ(TE::columnLetters(n), letters) << n;
}

TEST(TableExportTests, PlainDecimalsAndSignificantDigits) {
  // Leading zeros and a missing digit on one side of the point are fine, but at least one digit
  // must be there, so "." fails.
  for (std::string_view t : {"007", "-.5", "5.", "12.50", "0", "-0.0"}) EXPECT_TRUE(TE::isPlainDecimal(t)) << t;
  // Signs other than a leading minus, exponents and separators are refused. So are full-width
  // digits and a digit that carries a combining accent: only plain ASCII counts.
  for (std::string_view t : {"+5", "1e3", "1,5", "1 5", "5-", "-", "", ".", "1.2.3", "--1", "１２", "5\u0301"}) {
    EXPECT_FALSE(TE::isPlainDecimal(t)) << t;
  }
  // Zeros before the first and after the last nonzero digit do not count, so "0.00120" has 2 and
  // "100.001" has 6. Other characters are skipped and do not end the count: "1e5" has the digits 1
  // and 5.
  std::pair<std::string_view, std::int64_t> digits[] = {{"0.00120", 2}, {"1000", 1}, {"-12.340", 4}, {"100.001", 6},
                                                        {"000", 0},     {"", 0},     {"abc", 0},     {"1e5", 2}};
  for (auto [t, n] : digits) EXPECT_EQ(TE::significantDigits(t), n) << t;
}

TEST(TableExportTests, XmlEscapingAndCellTextCleaning) {
  EXPECT_EQ(TE::xmlEscaped("a<b & 'c'"), "a&lt;b &amp; 'c'");
  EXPECT_EQ(TE::xmlEscaped("\"x\">"), "&quot;x&quot;&gt;");
  // A carriage return is written as a reference because an XML parser turns a literal one into a
  // line feed. The other control characters, U+FFFE and U+FFFF are not allowed in XML 1.0 and are
  // dropped, while tab, line feed, U+FFFD and U+FEFF stay.
  EXPECT_EQ(TE::xmlEscaped("t\tl\nc\r|\x01\x1F|\uFFFE\uFFFF|\uFFFD\uFEFF é"), "t\tl\nc&#13;|||\uFFFD\uFEFF é");

  // The literal is split because b is a hex digit and would join the \x01 escape. Dropping a
  // control character does not count as a cut, and \x7F is kept.
  EXPECT_EQ(TE::cleanedCellText("a\x01"
                                "b\x7F"),
            (TE::CleanedText{"ab\x7F", false}));
  // Exactly the longest text an XLSX cell can hold, so it passes whole; 40,000 characters below
  // are cut to this length.
  EXPECT_EQ(TE::cleanedCellText(std::string(32'767, 'x')), (TE::CleanedText{std::string(32'767, 'x'), false}));
  // U+00E9 is one UTF-16 unit but two UTF-8 bytes: no cut at 32,767 characters.
  std::string accents = repeat("é", 32'767);
  EXPECT_FALSE(TE::cleanedCellText(accents).cut);

  auto forty = TE::cleanedCellText(std::string(40'000, 'y'));
  EXPECT_TRUE(forty.cut);
  EXPECT_EQ(forty.text, std::string(32'767, 'y'));

  // A character outside the Basic Multilingual Plane that would straddle the limit goes whole.
  auto astral = TE::cleanedCellText(std::string(32'766, 'z') + "\U0001F600" + "tail");
  EXPECT_TRUE(astral.cut);
  EXPECT_EQ(astral.text, std::string(32'766, 'z'));

  // So does a character of several scalars: e + combining acute where only the e would fit.
  auto combined = TE::cleanedCellText(std::string(32'766, 'z') + "e\u0301" + "more");
  EXPECT_TRUE(combined.cut);
  EXPECT_EQ(combined.text, std::string(32'766, 'z'));

  // Controls are dropped before measuring.
  EXPECT_FALSE(TE::cleanedCellText(std::string(32'767, 'q') + "\x02\x03").cut);
}

TEST(TableExportTests, SafeSheetNames) {
  // Characters that sheet names may not contain become underscores, and blanks and apostrophes are
  // trimmed from both ends; if nothing remains, the name is "Sheet1". "History" is reserved in any
  // letter case and gets an underscore, but "histories" does not. The last name is cut to 30
  // characters, which end in two blanks, and trimming those leaves 28.
  std::pair<std::string_view, std::string_view> cases[] = {
      {"a/b:c", "a_b_c"},
      {"x\\y?z*[w]", "x_y_z__w_"},
      {"", "Sheet1"},
      {"'''", "Sheet1"},
      {" ' ", "Sheet1"},
      {"'Quoted'", "Quoted"},
      {"HISTORY", "HISTORY_"},
      {"History", "History_"},
      {"histories", "histories"},
      {"Kunden 2024", "Kunden 2024"},
      {"/\u0301", "/\u0301"},  // one character that is not a slash
      {"123456789 123456789 12345678  tail", "123456789 123456789 12345678"},
  };
  for (auto [name, safe] : cases) EXPECT_EQ(TE::safeSheetName(name), safe) << name;
  // 30 characters, then no more than 31 UTF-16 units: 20 emoji are 40 units.
  EXPECT_EQ(TE::safeSheetName(repeat("\U0001F600", 40)), repeat("\U0001F600", 15));
  EXPECT_EQ(TE::safeSheetName(repeat("é", 40)), repeat("é", 30));
  // Here the limit is met exactly: 1 unit for the letter and 30 for the emoji make 31.
  EXPECT_EQ(TE::safeSheetName("a" + repeat("\U0001F600", 20)), "a" + repeat("\U0001F600", 15));
}

// The cells sit on the edges of the rules: number texts with trailing zeros or exponents, integers
// past 15 digits, dates on both sides of 1900-03-01, and an infinite number in the binary column.
// The CSV test and the openpyxl test both spell out these cells, so a change here needs a change
// in each.
MemoryTable mixedTable() {
  return MemoryTable(
      {column("Name", ColumnKind::text), column("Amount", ColumnKind::number), column("Count", ColumnKind::integer),
       column("Day", ColumnKind::date), column("Stamp", ColumnKind::dateTime), column("Flag", ColumnKind::boolean),
       column("Blob", ColumnKind::binary), column("Notes", ColumnKind::memo)},
      {
          {CellValue::ofText("Alice"), CellValue::ofNumber(12.5, "12.50"), CellValue::ofInteger(42),
           CellValue::ofDate({2024, 5, 1}), CellValue::ofDateTime({2000, 1, 1}, 43'200'000), CellValue::ofBool(true),
           CellValue::ofBinary(512), CellValue::ofText("a<b & 'c'")},
          {CellValue::ofText("=SUM(A1)"), CellValue::ofNumber(1500, "1.5E3"), CellValue::ofInteger(1234567890123456),
           CellValue::ofDate({1900, 2, 28}), CellValue::ofDateTime({1899, 12, 31}, 3'723'000), CellValue::ofBool(false),
           CellValue::null(), CellValue::ofUnreadable("memo")},
          {CellValue::ofText(" padded "), CellValue::ofNumber(1234567890.1234567, "1234567890.1234567"),
           CellValue::ofInteger(1000000000000000000), CellValue::ofDate({1900, 3, 1}),
           CellValue::ofDateTime({2024, 5, 1}, 49'500'000), CellValue::null(),
           CellValue::ofNumber(std::numeric_limits<double>::infinity(), "1e999"), CellValue::ofText("say \"hi\", ok")},
      });
}

TEST(TableExportTests, CsvWritesEveryCellByItsCoreTextWithGuardsAndQuotes) {
  MemoryTable table = mixedTable();
  ByteBuffer out = TE::csv(table, {0, 1, 2, 0});
  // Starts with the UTF-8 byte order mark, and every line ends in CR LF, the last one too. Numbers
  // appear with their own text, so 12.50 keeps its zero and even 1e999 is written. The unreadable
  // memo and the null cells are empty fields.
  std::string expected =
      "\xEF\xBB\xBFName,Amount,Count,Day,Stamp,Flag,Blob,Notes\r\n"
      "Alice,12.50,42,2024-05-01,2000-01-01 12:00:00,TRUE,(512 bytes),a<b & 'c'\r\n"
      "'=SUM(A1),1.5E3,1234567890123456,1900-02-28,1899-12-31 01:02:03,FALSE,,\r\n"
      "\" padded \",1234567890.1234567,1000000000000000000,1900-03-01,2024-05-01 13:45:00,,1e999,"
      "\"say \"\"hi\"\", ok\"\r\n"
      "Alice,12.50,42,2024-05-01,2000-01-01 12:00:00,TRUE,(512 bytes),a<b & 'c'\r\n";
  EXPECT_EQ(out.view(), expected);
}

TEST(TableExportTests, CsvFormulaGuardAndQuotingRules) {
  // Text that starts with =, +, -, @, a tab or a carriage return gets an apostrophe so that a
  // spreadsheet does not take it for a formula; numbers are exempt, so -5 stays -5. Quotes come
  // after the guard and enclose it: =a,b becomes "'=a,b". They are needed for commas, quotes, line
  // breaks and a blank at either end, but not for a tab at the end.
  struct Case {
    CellValue cell;
    std::string_view field;
  } cases[] = {
      {CellValue::ofText("=SUM(A1)"), "'=SUM(A1)"},
      {CellValue::ofText("-5"), "'-5"},
      {CellValue::ofNumber(-5, "-5"), "-5"},
      {CellValue::ofInteger(-5), "-5"},
      {CellValue::ofText("+1"), "'+1"},
      {CellValue::ofText("@x"), "'@x"},
      {CellValue::ofText("\tx"), "'\tx"},
      {CellValue::ofText("\rx"), "\"'\rx\""},
      {CellValue::ofText("=a,b"), "\"'=a,b\""},
      {CellValue::ofText("a,b"), "\"a,b\""},
      {CellValue::ofText("a\nb"), "\"a\nb\""},
      {CellValue::ofText("x\t"), "x\t"},
      {CellValue::ofText(" x"), "\" x\""},
      {CellValue::ofText("x "), "\"x \""},
      {CellValue::ofText("say \"hi\""), "\"say \"\"hi\"\"\""},
      {CellValue::ofText(""), ""},
      {CellValue::ofText("a=b"), "a=b"},
      {CellValue::ofNumber(1.5, "1,5"), "\"1,5\""},
      {CellValue::null(), ""},
  };
  for (const auto& c : cases) {
    MemoryTable table({column("c", ColumnKind::text)}, {{c.cell}});
    EXPECT_EQ(TE::csvField(table, 0, 0), c.field) << c.cell.text();
  }
  // Column names follow the same two rules as cells, and the header is written even when no row
  // is.
  MemoryTable named({column("+total", ColumnKind::number), column("a,b", ColumnKind::text)}, {});
  EXPECT_EQ(TE::csv(named, {}).view(), "\xEF\xBB\xBF'+total,\"a,b\"\r\n");
}

TEST(TableExportTests, CsvOfATableWithoutColumnsHasEmptyLines) {
  MemoryTable table({}, {{}, {}, {}});
  // One line for the header and one for each of the two rows, all empty.
  EXPECT_EQ(TE::csv(table, {2, 0}).view(), "\xEF\xBB\xBF\r\n\r\n\r\n");
}

TEST(TableExportTests, CsvKeepsEveryRecordOfOneColumnAsALine) {
  MemoryTable table({column("v", ColumnKind::text)},
                    {{CellValue::ofText("a")}, {CellValue::ofText("")}, {CellValue::null()}, {CellValue::ofText(" ")}});
  // With a single column, an empty field would leave a blank line, which many CSV readers skip, so
  // the record would be lost. Writing "" keeps it. The empty text and the null cell look the same
  // in the file.
  EXPECT_EQ(TE::csv(table, {0, 1, 2, 3}).view(), "\xEF\xBB\xBFv\r\na\r\n\"\"\r\n\"\"\r\n\" \"\r\n");
  MemoryTable unnamed({column("", ColumnKind::text)}, {{CellValue::null()}});
  // The empty column name needs the same care, or the first record would be taken for the header.
  EXPECT_EQ(TE::csv(unnamed, {0}).view(), "\xEF\xBB\xBF\"\"\r\n\"\"\r\n");
  // With two columns an empty row is already a line of its own.
  MemoryTable two({column("a", ColumnKind::text), column("b", ColumnKind::text)},
                  {{CellValue::null(), CellValue::null()}});
  // The literal is split after the byte order mark because the a that follows is a hex digit and
  // would run into the \xBF escape.
  EXPECT_EQ(TE::csv(two, {0}).view(),
            "\xEF\xBB\xBF"
            "a,b\r\n,\r\n");
}

TEST(TableExportTests, WorkbookPartsAreTheFixedBytes) {
  MemoryTable table = mixedTable();
  TE::Workbook book = TE::xlsx(table, {}, "Kunden & Co");
  TempFolder folder;
  testing::writeFile(folder / "book.xlsx", book.data.view());
  // Prints one name a line in the order of the archive, so the order of the parts is checked along
  // with their names.
  auto listing = runCommand("unzip -Z1 " + shellQuoted(folder / "book.xlsx"));
  EXPECT_EQ(listing.output,
            "[Content_Types].xml\n_rels/.rels\nxl/workbook.xml\nxl/_rels/workbook.xml.rels\nxl/styles.xml\n"
            "xl/worksheets/sheet1.xml\n");
  // The sizes pin parts that do not depend on the table. Any edit to those fixed texts changes a
  // number here.
  EXPECT_EQ(part(book.data, "[Content_Types].xml").size(), 679u);
  EXPECT_EQ(part(book.data, "_rels/.rels").size(), 295u);
  EXPECT_EQ(part(book.data, "xl/_rels/workbook.xml.rels").size(), 423u);
  std::string styles = part(book.data, "xl/styles.xml");
  EXPECT_EQ(styles.size(), 832u);
  EXPECT_NE(styles.find(R"(formatCode="yyyy\-mm\-dd\ hh:mm:ss")"), std::string::npos);
  // The sheet name is user text inside an attribute, so its ampersand has to be escaped.
  EXPECT_EQ(
      part(book.data, "xl/workbook.xml"),
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><workbook xmlns="http://schemas.)"
      R"(openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/)"
      R"(2006/relationships"><sheets><sheet name="Kunden &amp; Co" sheetId="1" r:id="rId1"/></sheets></workbook>)");
}

TEST(TableExportTests, WorksheetCellsByKind) {
  using std::string;
  // Begins with the quote that closes the cell reference: the expected texts below stop at A2
  // without it, and this adds the rest of an inline string's opening.
  const string i = R"(" t="inlineStr"><is><t xml:space="preserve">)";
  // A plain decimal is written with its own digits, so 12.50 and 007 stay. Any other notation goes
  // through the double: 1.5E3 gives 1500. Numbers with 16 or more significant digits become text,
  // since spreadsheets keep only 15, but 1000000000000000000 has one and stays a number. Dates
  // before 1900-03-01 are text too. That day is serial 61, because the format counts a 29 February
  // 1900 that did not exist. Noon adds one half: 36526.5.
  struct Case {
    CellValue cell;
    string xml;
  } cases[] = {
      {CellValue::ofText("a<b & 'c'"), R"(<c r="A2)" + i + "a&lt;b &amp; 'c'</t></is></c>"},
      {CellValue::ofText("x\x01y"), R"(<c r="A2)" + i + "xy</t></is></c>"},
      {CellValue::ofBinary(512), R"(<c r="A2)" + i + "(512 bytes)</t></is></c>"},
      {CellValue::ofNumber(12.5, "12.50"), R"(<c r="A2"><v>12.50</v></c>)"},
      {CellValue::ofNumber(7, "007"), R"(<c r="A2"><v>007</v></c>)"},
      {CellValue::ofNumber(1234567890.1234567, "1234567890.1234567"),
       R"(<c r="A2)" + i + "1234567890.1234567</t></is></c>"},
      {CellValue::ofNumber(1500, "1.5E3"), R"(<c r="A2"><v>1500</v></c>)"},
      {CellValue::ofNumber(0.1, "+.1"), R"(<c r="A2"><v>0.1</v></c>)"},
      {CellValue::ofNumber(1e30, "1e30"), R"(<c r="A2"><v>1e+30</v></c>)"},
      {CellValue::ofNumber(std::numeric_limits<double>::infinity(), "1e999"), ""},
      {CellValue::ofNumber(std::nan(""), "nan"), ""},
      {CellValue::ofInteger(1234567890123456), R"(<c r="A2)" + i + "1234567890123456</t></is></c>"},
      {CellValue::ofInteger(1000000000000000000), R"(<c r="A2"><v>1000000000000000000</v></c>)"},
      {CellValue::ofInteger(-42), R"(<c r="A2"><v>-42</v></c>)"},
      {CellValue::ofDate({1900, 2, 28}), R"(<c r="A2)" + i + "1900-02-28</t></is></c>"},
      {CellValue::ofDate({1900, 3, 1}), R"(<c r="A2" s="2"><v>61</v></c>)"},
      {CellValue::ofDateTime({2000, 1, 1}, 43'200'000), R"(<c r="A2" s="3"><v>36526.5</v></c>)"},
      {CellValue::ofDateTime({1899, 12, 31}, 3'723'000), R"(<c r="A2)" + i + "1899-12-31 01:02:03</t></is></c>"},
      {CellValue::ofBool(true), R"(<c r="A2" t="b"><v>1</v></c>)"},
      {CellValue::ofBool(false), R"(<c r="A2" t="b"><v>0</v></c>)"},
      {CellValue::ofUnreadable("memo"), ""},
      {CellValue::null(), ""},
  };
  for (const auto& c : cases) {
    // Cells without a value, such as null, unreadable, infinite or NaN ones, write no element, but
    // their row element is still there.
    EXPECT_EQ(oneCellSheet(c.cell), R"(<row r="2">)" + c.xml + "</row>") << c.cell.text();
  }
}

TEST(TableExportTests, RowsColumnsAndReferences) {
  std::vector<ColumnInfo> columns;
  std::vector<CellValue> cells;
  for (int c = 0; c < 28; ++c) {
    columns.push_back(column("c" + std::to_string(c), ColumnKind::integer));
    // Only the column with index 26 is filled, the first whose reference needs two letters: AA.
    cells.push_back(c == 26 ? CellValue::ofInteger(c) : CellValue::null());
  }
  MemoryTable table(columns, {cells, cells});
  std::string data = sheetData(table, {1, 0, 1});
  EXPECT_NE(data.find(R"(<c r="AA1" t="inlineStr" s="1"><is><t xml:space="preserve">c26</t></is></c>)"),
            std::string::npos);
  // The 26 empty cells before it are left out, so the reference must come from the column's
  // position and not from the count of cells written. Row numbers follow the export list after the
  // header: its second entry is sheet row 3.
  EXPECT_NE(data.find(R"(<row r="3"><c r="AA3"><v>26</v></c></row>)"), std::string::npos);
  EXPECT_NE(data.find(R"(<row r="4"><c r="AA4"><v>26</v></c></row>)"), std::string::npos);

  MemoryTable noColumns({}, {{}, {}});
  // The header row and one row for each record are written even with nothing in them.
  EXPECT_EQ(sheetData(noColumns, {1, 0}), R"(<row r="1"></row><row r="2"></row><row r="3"></row>)");
  EXPECT_EQ(sheetData(noColumns, {}), R"(<row r="1"></row>)");
}

TEST(TableExportTests, LongTextsAreCutAndCountedButHeadersNever) {
  // Longer than the cell limit on purpose: the header has to come out whole and must not be
  // counted as a cut cell.
  std::string longName = std::string(40'000, 'h');
  MemoryTable table({column(longName, ColumnKind::memo)},
                    {{CellValue::ofText(std::string(40'000, 'x'))}, {CellValue::ofText("short")}});
  TE::Workbook book;
  std::string data = sheetData(table, {0, 1, 0}, &book);
  // The long row is exported twice and counted each time; the header and "short" add nothing.
  EXPECT_EQ(book.cutCells, 2);
  EXPECT_NE(data.find(longName), std::string::npos);
  // The angle brackets show that the text has exactly this length, not merely at least this
  // length.
  EXPECT_NE(data.find(">" + std::string(32'767, 'x') + "<"), std::string::npos);
  EXPECT_EQ(data.find(std::string(32'768, 'x')), std::string::npos);
}

TEST(TableExportTests, OnlyTheRowLimitIsWritten) {
  testing::CountingTable table(TE::maxRows + 1);
  RowList rows;
  // Runs up to and including maxRows, so the list holds one row more than may be written.
  for (std::int64_t r = 0; r <= TE::maxRows; ++r) rows.push_back(r);
  TE::Workbook book = TE::xlsx(table, rows, "big");
  std::string sheet = part(book.data, "xl/worksheets/sheet1.xml");
  // The header takes row 1, so the last sheet row, 1048576, holds the record with index 1048574.
  // The closing tag in the pattern shows that nothing follows it.
  EXPECT_NE(sheet.find(R"(<row r="1048576"><c r="A1048576"><v>1048574</v></c></row></sheetData>)"), std::string::npos);
  EXPECT_EQ(sheet.find(R"(<row r="1048577">)"), std::string::npos);
}

TEST(TableExportTests, OpenpyxlReadsTheWorkbookValues) {
  MemoryTable table = mixedTable();
  TE::Workbook book = TE::xlsx(table, allRows(table), "Sales: 2024/Q1");
  EXPECT_EQ(book.cutCells, 0);
  // Cells that were left out print no line: G3, H3, F4 and G4 are missing because they were null,
  // unreadable, null and infinite. Dates come back as real dates only where a serial was written,
  // so D3 and E3 are strings.
  EXPECT_EQ(readWithOpenpyxl(book.data),
            "sheets ['Sales_ 2024_Q1'] frozen A2\n"
            "A1 bold s:Name\nB1 bold s:Amount\nC1 bold s:Count\nD1 bold s:Day\nE1 bold s:Stamp\nF1 bold s:Flag\n"
            "G1 bold s:Blob\nH1 bold s:Notes\n"
            "A2 s:Alice\nB2 n:12.5\nC2 n:42\nD2 d:2024-05-01T00:00:00\nE2 d:2000-01-01T12:00:00\nF2 b:True\n"
            "G2 s:(512 bytes)\nH2 s:a<b & 'c'\n"
            "A3 s:=SUM(A1)\nB3 n:1500\nC3 s:1234567890123456\nD3 s:1900-02-28\nE3 s:1899-12-31 01:02:03\n"
            "F3 b:False\n"
            "A4 s: padded \nB4 s:1234567890.1234567\nC4 n:1000000000000000000\nD4 d:1900-03-01T00:00:00\n"
            "E4 d:2024-05-01T13:45:00\nH4 s:say \"hi\", ok\n");
}

TEST(TableExportTests, OpenpyxlReadsLineBreaksBackExactly) {
  MemoryTable table({column("Memo\r\nNote", ColumnKind::memo)},
                    {{CellValue::ofText("a\r\nb")}, {CellValue::ofText("c\rd\ne\r")}});
  TE::Workbook book = TE::xlsx(table, {0, 1}, "s");
  // A literal CR LF would reach the reader as a line feed alone. With the return written as a
  // reference, both characters survive, in the header as well as in the cells.
  EXPECT_NE(part(book.data, "xl/worksheets/sheet1.xml").find("a&#13;\nb"), std::string::npos);
  EXPECT_EQ(readWithOpenpyxl(book.data),
            "sheets ['s'] frozen A2\nA1 bold s:Memo\r\nNote\nA2 s:a\r\nb\nA3 s:c\rd\ne\r\n");
}

TEST(TableExportTests, OpenpyxlReadsAnEmptyWorkbookAndUnicodeText) {
  MemoryTable table({column("Größe", ColumnKind::text)},
                    {{CellValue::ofText("ÆØÅ 日本 \U0001F600 tab\there")}, {CellValue::ofText("")}});
  // With no rows the header is still there, and the empty name falls back to "Sheet1".
  EXPECT_EQ(readWithOpenpyxl(TE::xlsx(table, {}, "").data), "sheets ['Sheet1'] frozen A2\nA1 bold s:Größe\n");
  // The reserved name is recognised in lower case too, and the tab comes back unchanged.
  EXPECT_EQ(readWithOpenpyxl(TE::xlsx(table, {0}, "history").data),
            "sheets ['history_'] frozen A2\nA1 bold s:Größe\nA2 s:ÆØÅ 日本 \U0001F600 tab\there\n");
}

}  // namespace
}  // namespace vx

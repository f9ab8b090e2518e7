/*
 * Builds small DBF tables in memory and checks which CellValue their stored bytes decode to. Most
 * cases run through check, which hands a field, raw bytes and a version to cellOf; that wraps them
 * in a one-record table and reads cell (0, 0). The memo tests use memoTable instead, which turns a
 * list of references into records, so the row number picks the reference under test. Null, text,
 * number, binary and unreadable are distinct outcomes, and many cases exist to keep one from
 * sliding into another.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "VellumrixKit/DBF/DBFTable.h"
#include "TestSupport/TableWriter.h"

namespace vx {
namespace {

using testing::FieldSpec;
using testing::le32;
using testing::le64;
using testing::TableSpec;

// The cell of one field holding raw bytes, in a table of the given version and code page.
CellValue cellOf(FieldSpec field, const std::string& raw, std::uint8_t version = 0x30, std::int64_t codePage = 1252) {
  TableSpec t;
  t.version = version;
  t.fields = {field};
  std::string value = raw;
  // Short values are padded with blanks and long ones cut, so the record keeps its declared width.
  // An empty raw value therefore means a cell full of blanks, not a cell without bytes.
  value.resize(static_cast<std::size_t>(field.length), ' ');
  // The blank in front is the deletion flag of a live record; field data starts at the byte after
  // it.
  t.records = {" " + value};
  return DBFTable(FileBytes(t.bytes()), std::nullopt, std::nullopt, std::nullopt, std::nullopt, codePage).cell(0, 0);
}

// Walks from the top byte (shift 56) down to the lowest (shift 0), giving the big-endian order
// that the dBase 7 cases need, where le64 would give the reverse.
std::string be64(std::uint64_t v) {
  std::string s;
  for (int i = 7; i >= 0; --i) s += static_cast<char>(v >> (i * 8));
  return s;
}

// Encodes a double so that comparing the bytes as unsigned values sorts like the numbers: zero and
// above get the top bit set, negatives have all bits inverted. 1.0 is 3FF0... and becomes BFF0...;
// -1.0 is BFF0... and becomes 400F FFFF...
std::string orderPreserving(double v) {
  auto u = std::bit_cast<std::uint64_t>(v);
  return be64(v >= 0 ? u | (std::uint64_t{1} << 63) : ~u);
}

struct Case {
  std::string what;
  FieldSpec field;
  std::string raw;
  CellValue expected;
  std::uint8_t version = 0x30;
};

// EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the case's label
// tells which row of the table failed.
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(cellOf(c.field, c.raw, c.version), c.expected) << c.what;
}

// Trailing blanks and NULs are stripped in any mixture, while leading and inner blanks belong to
// the text. Unlike numbers and dates, a blank character field gives an empty text and not null.
TEST(DBFCellTests, CharacterFields) {
  check({
      {"trailing blanks and NULs go", {"C", 'C', 10}, std::string("Zo\xEB  \0 ", 7), CellValue::ofText("Zo\xC3\xAB")},
      {"leading blanks stay", {"C", 'C', 6}, "  ab", CellValue::ofText("  ab")},
      {"long padding",
       {"C", 'C', 40},
       std::string("abcdefghij") + std::string(17, '\0'),
       CellValue::ofText("abcdefghij")},
      {"inner blanks stay",
       {"C", 'C', 40},
       "a" + std::string(20, ' ') + "b",
       CellValue::ofText("a" + std::string(20, ' ') + "b")},
      {"blank is an empty text", {"C", 'C', 4}, "", CellValue::ofText("")},
      {"unknown letters read as text", {"X", 'X', 3}, "abc", CellValue::ofText("abc")},
  });
  // The same byte EB is ë in code page 1252 but δ in 437, so this shows that the code page passed
  // in really drives the decoding.
  EXPECT_EQ(cellOf({"C", 'C', 4}, "Zo\xEB", 0x30, 437), CellValue::ofText("Zo\xCE\xB4"));
}

// A number keeps its trimmed source text beside the value, so "12.50" does not turn into "12.5". A
// comma counts as the decimal sign when the digits after it match the field's decimals: "3,14" is
// 3.14 with two decimals but stays text with one. Whatever cannot be parsed, or overflows a double
// as 1e999 does, is returned as text so that nothing stored is lost.
TEST(DBFCellTests, NumberFields) {
  check({
      {"blanks", {"N", 'N', 10}, "", CellValue::null()},
      {"integer text", {"N", 'N', 10}, "        42", CellValue::ofNumber(42, "42")},
      {"keeps its text", {"N", 'N', 10, 2}, "     12.50", CellValue::ofNumber(12.5, "12.50")},
      {"exponent", {"F", 'F', 10}, "-3.5E2", CellValue::ofNumber(-350, "-3.5E2")},
      {"out of range", {"N", 'N', 10}, "1e999", CellValue::ofText("1e999")},
      {"decimal comma", {"N", 'N', 6, 2}, "  3,14", CellValue::ofNumber(3.14, "3,14")},
      {"comma with the wrong decimals", {"N", 'N', 6, 1}, "  3,14", CellValue::ofText("3,14")},
      {"thousands", {"N", 'N', 8, 1}, "1.234,5", CellValue::ofText("1.234,5")},
      {"words", {"N", 'N', 6}, "N/A", CellValue::ofText("N/A")},
      {"NULs trimmed", {"N", 'N', 6}, std::string("\0\0 7\0\0", 6), CellValue::ofNumber(7, "7")},
  });
}

// Dates must be real calendar days in an 8-byte field: 29 February passes for 2024, a leap year,
// and gives null for 2023. The 10-byte case holds a valid date plus two blanks and is still null.
TEST(DBFCellTests, DatesAndLogicals) {
  check({
      {"date", {"D", 'D', 8}, "20240229", CellValue::ofDate({2024, 2, 29})},
      {"no such day", {"D", 'D', 8}, "20230229", CellValue::null()},
      {"zeros", {"D", 'D', 8}, "00000000", CellValue::null()},
      {"blank date", {"D", 'D', 8}, "", CellValue::null()},
      {"wrong length", {"D", 'D', 10}, "20240229", CellValue::null()},
      {"y", {"L", 'L', 1}, "y", CellValue::ofBool(true)},
      {"T", {"L", 'L', 1}, "T", CellValue::ofBool(true)},
      {"n", {"L", 'L', 1}, "n", CellValue::ofBool(false)},
      {"?", {"L", 'L', 1}, "?", CellValue::null()},
      {"blank", {"L", 'L', 1}, " ", CellValue::null()},
  });
}

TEST(DBFCellTests, BinaryNumbers) {
  check({
      {"FoxPro integer", {"I", 'I', 4}, le32(1), CellValue::ofInteger(1)},
      {"negative", {"I", 'I', 4}, le32(0xFFFFFFFF), CellValue::ofInteger(-1)},
      {"dBase 7 integer", {"I", 'I', 4}, std::string("\x80\x00\x00\x01", 4), CellValue::ofInteger(1), 0x04},
      {"dBase 7 minus one", {"I", '+', 4}, "\x7F\xFF\xFF\xFF", CellValue::ofInteger(-1), 0x04},
      {"short integer", {"I", 'I', 2}, std::string("\x01\x00", 2), CellValue::null()},
      {"currency", {"Y", 'Y', 8}, le64(123456), CellValue::ofNumber(12.3456, "12.3456")},
      {"negative currency",
       {"Y", 'Y', 8},
       le64(static_cast<std::uint64_t>(-1)),
       CellValue::ofNumber(-0.0001, "-0.0001")},
      {"double, 2 decimals",
       {"B", 'B', 8, 2},
       le64(std::bit_cast<std::uint64_t>(2.5)),
       CellValue::ofNumber(2.5, "2.50")},
      {"double, none", {"B", 'B', 8}, le64(std::bit_cast<std::uint64_t>(2.5)), CellValue::ofNumber(2.5, "2.5")},
      {"whole double", {"B", 'B', 8}, le64(std::bit_cast<std::uint64_t>(3.0)), CellValue::ofNumber(3, "3")},
      {"NaN", {"B", 'B', 8}, le64(0x7FF8000000000000), CellValue::ofUnreadable("value")},
      {"order-preserving", {"O", 'O', 8}, orderPreserving(1.0), CellValue::ofNumber(1, "1")},
      {"order-preserving negative", {"O", 'O', 8}, orderPreserving(-1.0), CellValue::ofNumber(-1, "-1")},
  });
  // Pins the helper itself to literal bytes, since a mistake in it could otherwise hide behind a
  // matching mistake in the reader.
  EXPECT_EQ(orderPreserving(1.0), std::string("\xBF\xF0\0\0\0\0\0\0", 8));
  EXPECT_EQ(orderPreserving(-1.0), std::string("\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF", 8));
}

// T holds two little-endian 32-bit values, a Julian day and the milliseconds of that day: 97 8A 25
// 00 is day 2460311, which is 2024-01-01, and 80 29 B3 02 is 45,296,000 ms, which is 12:34:56. The
// milliseconds must stay below 86,400,000. The @ type holds one double counting milliseconds:
// 738,886 days of 86,400,000 plus the same 45,296,000 give 63,839,795,696,000.
TEST(DBFCellTests, DateTimes) {
  DayDate newYear{2024, 1, 1};
  std::int64_t noon = (12 * 3600 + 34 * 60 + 56) * 1000;
  check({
      {"Julian day",
       {"T", 'T', 8},
       std::string("\x97\x8A\x25\x00\x80\x29\xB3\x02", 8),
       CellValue::ofDateTime(newYear, noon)},
      {"blanks", {"T", 'T', 8}, "", CellValue::null()},
      {"NULs", {"T", 'T', 8}, std::string(8, '\0'), CellValue::null()},
      {"day 0", {"T", 'T', 8}, le32(0) + le32(5), CellValue::null()},
      {"a whole day of ms", {"T", 'T', 8}, le32(2460311) + le32(86'400'000), CellValue::null()},
      {"milliseconds",
       {"@", '@', 8},
       orderPreserving(63'839'795'696'000.0),
       CellValue::ofDateTime(newYear, noon),
       0x04},
      {"NULs", {"@", '@', 8}, std::string(8, '\0'), CellValue::null(), 0x04},
      {"exactly one day", {"@", '@', 8}, orderPreserving(86'400'000.0), CellValue::null(), 0x04},
  });
}

// For these positive values the two forms differ just in the top bit: the first byte is 42 when
// plain and C2 when order-preserving. An @ field must accept both, whereas an O field takes a
// clear top bit as the mark of an inverted negative number.
TEST(DBFCellTests, DBaseSevenTimestampsReadInBothForms) {
  struct Moment {
    DayDate day;
    std::int64_t ms;
  };
  auto plain = [](double v) { return be64(std::bit_cast<std::uint64_t>(v)); };
  for (auto m : {Moment{{1800, 1, 1}, 3'661'000}, Moment{{1970, 1, 1}, 0}, Moment{{2020, 2, 20}, 73'220'000}}) {
    // Day 1,721,425 is the zero point of the count, so 1970-01-01 (Julian day 2,440,588) lies
    // 719,163 days after it. The products stay well below 2^53, so the conversion to double is
    // exact.
    double stored = static_cast<double>((m.day.julianDay() - 1'721'425) * 86'400'000 + m.ms);
    auto expected = CellValue::ofDateTime(m.day, m.ms);
    EXPECT_EQ(cellOf({"@", '@', 8}, orderPreserving(stored), 0x04), expected) << m.day.isoText();
    EXPECT_EQ(cellOf({"@", '@', 8}, plain(stored), 0x04), expected) << m.day.isoText();
    // O fields keep the order-preserving rule alone: the plain bytes read as another number.
    EXPECT_EQ(cellOf({"O", 'O', 8}, orderPreserving(stored), 0x04).numberValue(), stored);
    EXPECT_NE(cellOf({"O", 'O', 8}, plain(stored), 0x04).numberValue(), stored);
  }
}

TEST(DBFCellTests, VisualFoxProNullAndLengthBits) {
  TableSpec t;
  t.version = 0x30;
  t.fields = {{"V", 'V', 10, 0, 0x02}, {"Q", 'Q', 10}, {"N", 'N', 5, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}};
  // A set length bit means the last byte of the field holds the used length. Flags 0101 set both
  // length bits, so V is cut to "abc" and Q to 3 bytes. Flags 1010 set both null bits, so V and N
  // are null whatever their bytes say, and Q, its length bit clear, counts all 10 bytes.
  auto row = [&](const std::string& v, const std::string& q, const std::string& n, std::uint8_t flags) {
    return t.record({v, q, n, std::string(1, static_cast<char>(flags))});
  };
  // Bits: V length 0, V null 1, Q length 2, N null 3.
  t.records = {row(std::string("abcdefghi\x03", 10), std::string("xyz\0\0\0\0\0\0\x03", 10), "    5", 0b0101),
               row(std::string("abcdefghi\x03", 10), "q", "    5", 0b1010), row("ab", "", "", 0)};
  DBFTable table(FileBytes(t.bytes()), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  // Four fields give three columns, because _NullFlags carries the system flag and is not shown.
  ASSERT_EQ(table.columns().size(), 3u);
  EXPECT_EQ(table.cell(0, 0), CellValue::ofText("abc"));
  EXPECT_EQ(table.cell(0, 1), CellValue::ofBinary(3));
  EXPECT_EQ(table.cell(0, 2), CellValue::ofNumber(5, "5"));
  EXPECT_EQ(table.cell(1, 0), CellValue::null());
  EXPECT_EQ(table.cell(1, 1), CellValue::ofBinary(10));
  EXPECT_EQ(table.cell(1, 2), CellValue::null());
  EXPECT_EQ(table.cell(2, 0), CellValue::ofText("ab"));
  // Out of range.
  EXPECT_EQ(table.cell(3, 0), CellValue::null());
  // Index 3 is where the hidden flags field would be, so this also shows that it cannot be reached
  // as a column.
  EXPECT_EQ(table.cell(0, 3), CellValue::null());
  EXPECT_EQ(table.cell(-1, 0), CellValue::null());
}

TEST(DBFCellTests, TextsAndHelpers) {
  EXPECT_EQ(DBFTable::currencyText(123456), "12.3456");
  EXPECT_EQ(DBFTable::currencyText(-5), "-0.0005");
  EXPECT_EQ(DBFTable::currencyText(0), "0.0000");
  // The smallest 64-bit value has no positive counterpart, so its text cannot be made by simply
  // negating it first.
  EXPECT_EQ(DBFTable::currencyText(std::numeric_limits<std::int64_t>::min()), "-922337203685477.5808");
  EXPECT_EQ(DBFTable::doubleText(2, 2.5), "2.50");
  // The double nearest to 1.005 lies slightly below it, hence 1.00 and not 1.01.
  EXPECT_EQ(DBFTable::doubleText(2, 1.005), "1.00");
  EXPECT_EQ(DBFTable::doubleText(0, -0.0), "0");
  EXPECT_EQ(DBFTable::doubleText(0, 1e15), "1e+15");
  // Twenty decimals are not applied; the text falls back to the short form instead of printing the
  // binary tail of 0.1.
  EXPECT_EQ(DBFTable::doubleText(20, 0.1), "0.1");
  EXPECT_EQ(DBFTable::doubleText(2, NAN), "");
  EXPECT_EQ(DBFTable::numberCell("1,5", 1), CellValue::ofNumber(1.5, "1,5"));
  EXPECT_EQ(DBFTable::numberCell("1,50", 1), CellValue::ofText("1,50"));
}

// A dBase III table with one 10-byte memo field and the given references.
DBFTable memoTable(const std::vector<std::string>& references, std::optional<testing::MemoImage> memo,
                   MemoFile::Style style = MemoFile::Style::dbt, std::uint8_t version = 0x83, int length = 10,
                   char type = 'M') {
  TableSpec t;
  t.version = version;
  t.fields = {{"NOTE", type, length}};
  for (const auto& r : references) t.records.push_back(t.record({r}));
  // Without a memo image the bytes stay unset while the style is still passed, which is how a
  // table looks when its memo file is absent.
  std::optional<FileBytes> bytes;
  if (memo) bytes = FileBytes(memo->bytes);
  return DBFTable(FileBytes(t.bytes()), bytes, style, std::nullopt, std::nullopt, std::nullopt);
}

// Blank and zero references mean that there is no memo and give null. Malformed ones ("12x") and
// blocks past the end (99) are unreadable, and memoStarts lists neither kind. The last memo may
// lack its terminator, because the end of the file closes it.
TEST(DBFCellTests, DBaseThreeMemoReferences) {
  auto memo = testing::dbt3File({"Hello\x1A\x1A", "runs on", "last without end"});
  auto table = memoTable({"", "0000000001", "12x", "         0", "         2", "         3", "        99"}, memo);
  EXPECT_EQ(table.memoStarts(), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(table.cell(0, 0), CellValue::null());
  EXPECT_EQ(table.cell(1, 0), CellValue::ofText("Hello"));
  EXPECT_EQ(table.cell(2, 0), CellValue::ofUnreadable("block"));
  EXPECT_EQ(table.cell(3, 0), CellValue::null());
  EXPECT_EQ(table.cell(4, 0), CellValue::ofUnreadable("block"));  // no terminator before block 3
  EXPECT_EQ(table.cell(5, 0), CellValue::ofText("last without end"));
  EXPECT_EQ(table.cell(6, 0), CellValue::ofUnreadable("block"));

  // With no memo file a well-formed reference reports "memo", but a malformed one still reports
  // "block", and blank or zero stays null.
  auto missing = memoTable({"", "         1", "12x", "0"}, std::nullopt);
  EXPECT_EQ(missing.cell(0, 0), CellValue::null());
  EXPECT_EQ(missing.cell(1, 0), CellValue::ofUnreadable("memo"));
  EXPECT_EQ(missing.cell(2, 0), CellValue::ofUnreadable("block"));
  EXPECT_EQ(missing.cell(3, 0), CellValue::null());

  // A 4-byte memo field holds the block number as a little-endian integer instead of ten digits of
  // text.
  auto fourBytes = memoTable({le32(0), le32(1)}, memo, MemoFile::Style::dbt, 0x83, 4);
  EXPECT_EQ(fourBytes.cell(0, 0), CellValue::null());
  EXPECT_EQ(fourBytes.cell(1, 0), CellValue::ofText("Hello"));
}

// The block's own type decides the result: type 1 is decoded as text and type 2 is reported as
// binary with its size, even from an M field. An empty text block gives null.
TEST(DBFCellTests, FoxProMemoTextAndBinary) {
  auto memo = testing::fptFile(64, {{1, "caf\xE9"}, {2, std::string(300, 'p')}, {1, ""}});
  auto ref = [&](std::size_t i) { return le32(memo.blocks[i]); };
  auto text = memoTable({ref(0), ref(1), ref(2)}, memo, MemoFile::Style::fpt, 0x30, 4);
  EXPECT_EQ(text.cell(0, 0), CellValue::ofText("caf\xC3\xA9"));
  EXPECT_EQ(text.cell(1, 0), CellValue::ofBinary(300));
  EXPECT_EQ(text.cell(2, 0), CellValue::null());
  auto general = memoTable({ref(1)}, memo, MemoFile::Style::fpt, 0x30, 4, 'G');
  EXPECT_EQ(general.cell(0, 0), CellValue::ofBinary(300));
}

// A reference here is 10 bytes of binary: a 2-byte type, a 4-byte length and a 4-byte block. With
// the block size of 32 stored at offset 4, block 1 covers bytes 32 to 63, the end of the image. A
// length of 20 fits; 99 would run to byte 131 and is unreadable.
TEST(DBFCellTests, SixDriverMemoReferences) {
  std::string smt(32, '\0');
  smt.replace(4, 4, le32(32));
  smt += std::string("From SIX") + std::string(24, '\0');
  testing::MemoImage memo{smt, {1}};
  auto six = [](std::uint16_t type, std::uint32_t length, std::uint32_t block) {
    return testing::le16(type) + le32(length) + le32(block);
  };
  auto table = memoTable({six(1, 8, 1), "  " + std::string(8, '\0'), six(1, 0, 1), six(2, 20, 1), six(1, 99, 1)}, memo,
                         MemoFile::Style::smt, 0xE5);
  EXPECT_EQ(table.cell(0, 0), CellValue::ofText("From SIX"));
  EXPECT_EQ(table.cell(1, 0), CellValue::null());  // type of two blanks
  EXPECT_EQ(table.cell(2, 0), CellValue::null());
  EXPECT_EQ(table.cell(3, 0), CellValue::ofBinary(20));
  EXPECT_EQ(table.cell(4, 0), CellValue::ofUnreadable("block"));
  auto noMemo = memoTable({six(1, 8, 1)}, std::nullopt, MemoFile::Style::smt, 0xE5);
  EXPECT_EQ(noMemo.cell(0, 0), CellValue::ofUnreadable("memo"));
}

// One CellValue passes through long text, number, date, short text and two nulls. Comparing it
// with a fresh cell at every step catches text or values left over from the previous kind.
TEST(DBFCellTests, CellIntoReusesOneCellAcrossKinds) {
  TableSpec t;
  t.fields = {{"C", 'C', 40}, {"N", 'N', 6, 2}, {"D", 'D', 8}};
  t.records = {t.record({"a rather long text that needs a buffer", "  1.50", "20240101"}),
               t.record({"short", "", "bad"})};
  DBFTable table(FileBytes(t.bytes()), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  CellValue cell;
  for (std::int64_t r = 0; r < 2; ++r) {
    for (std::int64_t c = 0; c < 3; ++c) {
      table.cellInto(r, c, cell);
      EXPECT_EQ(cell, table.cell(r, c)) << r << "," << c;
    }
  }
}

}  // namespace
}  // namespace vx

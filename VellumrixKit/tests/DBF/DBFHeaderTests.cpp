/*
 * Checks how DBFHeader::parse turns raw header bytes into a flavor, fields, offsets, flags and
 * notes, and which damage makes it throw instead. The tests describe a table in a TableSpec, let
 * its writer produce the bytes, then override single values such as the record length to create
 * one contradiction at a time. Because a spec is often changed and parsed again within a test,
 * later steps depend on the values left by earlier ones. Damage that still allows reading becomes
 * a note or is left as stored; errorOf covers the cases that must fail.
 */
#include <gtest/gtest.h>

#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/DBFHeader.h"
#include "TestSupport/TableWriter.h"

namespace vx {
namespace {

using testing::FieldSpec;
using testing::TableSpec;

// The return value after ADD_FAILURE is just a filler. It equals a kind that several tests expect,
// but the recorded failure still fails them when parse does not throw.
DBFError::Kind errorOf(const std::string& bytes) {
  try {
    DBFHeader::parse(bytes, 1252);
  } catch (const DBFError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no error";
  return DBFError::Kind::notDBF;
}

DBFField field(char type, std::int64_t length, std::int64_t decimals) {
  DBFField f;
  f.type = type;
  f.length = length;
  f.decimals = decimals;
  return f;
}

TableSpec oneField(std::uint8_t version) {
  TableSpec t;
  t.version = version;
  t.fields = {{"NAME", 'C', 10}};
  return t;
}

// The version byte alone gives the memo flag in these cases, except for 0x30 and 0x31, where it
// comes from bit 0x02 of the table flags. An unknown version such as 0x05 is rejected as not being
// a DBF.
TEST(DBFHeaderTests, VersionByteGivesFlavorAndMemoFlag) {
  struct Case {
    std::uint8_t version;
    std::uint8_t tableFlags;
    DBFFlavor flavor;
    bool memo;
  };
  for (auto c : std::vector<Case>{{0x02, 0, DBFFlavor::foxBase, false},
                                  {0xFB, 0, DBFFlavor::foxBase, true},
                                  {0x03, 0, DBFFlavor::dBase3, false},
                                  {0x83, 0, DBFFlavor::dBase3, true},
                                  {0x63, 0, DBFFlavor::dBase4, false},
                                  {0xCB, 0, DBFFlavor::dBase4, true},
                                  {0x04, 0, DBFFlavor::dBase7, false},
                                  {0x8C, 0, DBFFlavor::dBase7, true},
                                  {0xF5, 0, DBFFlavor::foxPro, true},
                                  {0x30, 0x02, DBFFlavor::visualFoxPro, true},
                                  {0x31, 0x00, DBFFlavor::visualFoxPro, false},
                                  {0xE5, 0, DBFFlavor::clipperSix, true}}) {
    auto t = oneField(c.version);
    t.tableFlags = c.tableFlags;
    auto h = DBFHeader::parse(t.bytes(), 1252);
    EXPECT_EQ(h.flavor, c.flavor) << int(c.version);
    EXPECT_EQ(h.hasMemoFile, c.memo) << int(c.version);
    EXPECT_EQ(h.version, c.version);
    ASSERT_EQ(h.fields.size(), 1u);
    EXPECT_EQ(h.fields[0].name, "NAME");
  }
  EXPECT_EQ(errorOf(oneField(0x05).bytes()), DBFError::Kind::notDBF);
}

// The lengths follow from the layout: 32 bytes of header, 32 for one descriptor and 1 for the
// terminator make 65, and the deletion flag plus 10 bytes of text make a record of 11. That flag
// is also why the first field starts at offset 1.
TEST(DBFHeaderTests, ReadsTheFixedHeader) {
  auto t = oneField(0x03);
  t.languageDriver = 0x57;
  t.records = {t.record({"a"}), t.record({"b"})};
  auto h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.recordCountInHeader, 2);
  EXPECT_EQ(h.headerLength, 65);
  EXPECT_EQ(h.recordLength, 11);
  EXPECT_EQ(h.languageDriver, 0x57);
  EXPECT_EQ(h.lastUpdated, (DayDate{2024, 1, 1}));
  EXPECT_TRUE(h.notes.empty());
  EXPECT_EQ(h.fields[0].offset, 1);
  EXPECT_EQ(h.fields[0].detail(), "C 10");
}

// Two-digit years turn over at 80: 79 is read as 2079 and 80 as 1980. An impossible month or day
// leaves the date empty but does not stop the table from opening.
TEST(DBFHeaderTests, LastUpdateYearsAndInvalidDates) {
  struct Case {
    std::uint8_t y, m, d;
    std::optional<DayDate> date;
  };
  for (auto c : std::vector<Case>{{79, 12, 31, DayDate{2079, 12, 31}},
                                  {80, 1, 1, DayDate{1980, 1, 1}},
                                  {99, 0, 1, std::nullopt},
                                  {99, 13, 1, std::nullopt},
                                  {99, 2, 30, std::nullopt}}) {
    auto t = oneField(0x03);
    t.year = c.y, t.month = c.m, t.day = c.d;
    EXPECT_EQ(DBFHeader::parse(t.bytes(), 1252).lastUpdated, c.date) << int(c.y) << "-" << int(c.m);
  }
}

// The same encryption byte is fatal for 0x03 and 0x8B and ignored for 0xF5, so the flavor has to
// be known before the byte is judged.
TEST(DBFHeaderTests, EncryptionCountsForDBaseThreeAndFourOnly) {
  auto t = oneField(0x03);
  t.encrypted = 1;
  EXPECT_EQ(errorOf(t.bytes()), DBFError::Kind::encrypted);
  t.version = 0x8B;
  EXPECT_EQ(errorOf(t.bytes()), DBFError::Kind::encrypted);
  t.version = 0xF5;
  EXPECT_EQ(DBFHeader::parse(t.bytes(), 1252).flavor, DBFFlavor::foxPro);
}

// Separates two failures: a header that cannot be valid gives notDBF, and a plausible one without
// a usable descriptor gives noFields. A header length of 32 leaves no room for the terminator, so
// 33 is the smallest accepted.
TEST(DBFHeaderTests, DamagedHeadersThatCannotBeRead) {
  auto t = oneField(0x03);
  EXPECT_EQ(errorOf(t.bytes().substr(0, 32)), DBFError::Kind::notDBF);
  t.headerLength = 32;
  EXPECT_EQ(errorOf(t.bytes()), DBFError::Kind::notDBF);
  // Back to the length computed by the writer, so that the zero record length is the sole defect
  // in the next check.
  t.headerLength.reset();
  t.recordLength = 0;
  EXPECT_EQ(errorOf(t.bytes()), DBFError::Kind::notDBF);

  TableSpec none;
  none.headerLength = 33;  // a terminator right after the 32-byte header
  EXPECT_EQ(errorOf(none.bytes()), DBFError::Kind::noFields);
  // Too short to hold the first descriptor.
  EXPECT_EQ(errorOf(oneField(0x03).bytes().substr(0, 60)), DBFError::Kind::noFields);
}

// The error carries the position counted from 1 and not the name, so the third field is reported
// as 3.
TEST(DBFHeaderTests, FieldWithoutTypeNamesTheField) {
  TableSpec t;
  t.fields = {{"A", 'C', 1}, {"B", 'C', 1}, {"C", '\0', 1}};
  try {
    DBFHeader::parse(t.bytes(), 1252);
    FAIL();
  } catch (const DBFError& e) {
    EXPECT_EQ(e, DBFError::fieldWithoutType(3));
  }
}

// A name that is empty after trimming is replaced by its position, so the second field becomes
// FIELD2. The last name fills all 11 bytes of its slot, leaving no NUL to end it, and must not run
// on into the type letter.
TEST(DBFHeaderTests, EmptyNamesAreNumberedAndNamesAreTrimmedAndDecoded) {
  TableSpec t;
  t.fields = {{"", 'C', 1}, {"  \t ", 'C', 1}, {" CAF\xC9 ", 'C', 1}, {"ABCDEFGHIJK", 'C', 1}};
  auto h = DBFHeader::parse(t.bytes(), 1252);
  ASSERT_EQ(h.fields.size(), 4u);
  EXPECT_EQ(h.fields[0].name, "FIELD1");
  EXPECT_EQ(h.fields[1].name, "FIELD2");
  EXPECT_EQ(h.fields[2].name, "CAF\xC3\x89");
  EXPECT_EQ(h.fields[3].name, "ABCDEFGHIJK");
}

// Some writers put the high byte of a long text length in the decimals, so 44 with 1 may mean 44 +
// 1 × 256 = 300. That reading is taken when the record length confirms it, here 300 + 1 = 301.
TEST(DBFHeaderTests, LongCharacterFieldsAreRepairedOnlyWhenTheRecordLengthAddsUp) {
  TableSpec t;
  t.fields = {{"NOTE", 'C', 44, 1}};
  t.recordLength = 301;
  auto h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.fields[0].length, 300);
  EXPECT_EQ(h.fields[0].decimals, 0);
  EXPECT_TRUE(h.notes.empty());

  // 100 matches neither 45 nor 301, so the stored values stay; there is no note, since the field
  // still fits in the record.
  t.recordLength = 100;
  h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.fields[0].length, 44);
  EXPECT_EQ(h.fields[0].decimals, 1);
  EXPECT_TRUE(h.notes.empty());

  // Now the 44-byte field cannot fit in a 20-byte record, which is noted but does not prevent
  // parsing.
  t.recordLength = 20;
  h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.notes, std::vector<DBFNote>{DBFNote::fieldsLongerThanRecord()});
}

TEST(DBFHeaderTests, FieldFlagsAreReadInVisualFoxProOnly) {
  // Other flavors leave byte 18 reserved; writers that fill it with junk must not hide columns.
  for (std::uint8_t version : {0x02, 0x03, 0x83, 0x8B, 0xF5, 0xE5}) {
    TableSpec t;
    t.version = version;
    // 0x17 includes the system, nullable and binary bits, so any flavor that looked at the byte
    // would show it. The V field also checks that no length bit is handed out.
    t.fields = {{"NAME", 'C', 10, 0, 0x17}, {"V", 'V', 10, 0, 0x17}};
    auto h = DBFHeader::parse(t.bytes(), 1252);
    for (const auto& f : h.fields) {
      EXPECT_FALSE(f.isSystem || f.nullable || f.binary) << int(version) << " " << f.name;
      EXPECT_EQ(f.nullBit, std::nullopt);
      EXPECT_EQ(f.lengthBit, std::nullopt);
    }
  }
  TableSpec vfp;
  vfp.version = 0x30;
  vfp.fields = {{"NAME", 'C', 10, 0, 0x07}};
  auto f = DBFHeader::parse(vfp.bytes(), 1252).fields[0];
  EXPECT_TRUE(f.isSystem && f.nullable && f.binary);
}

TEST(DBFHeaderTests, VisualFoxProLongCharacterFieldsAreRepairedToo) {
  // A 1,040-byte field written as length 16 with decimal count 4 (16 + 4 × 256).
  TableSpec t;
  t.version = 0x30;
  t.fields = {{"MEMOTEXT", 'C', 16, 4, 0, 1}, {"N", 'N', 5, 0, 0, 1041}};
  // 1 + 1040 + 5 = 1046, which confirms the repaired length; the second displacement, 1041, agrees
  // with it.
  t.recordLength = 1046;
  auto h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.fields[0].length, 1040);
  EXPECT_EQ(h.fields[0].decimals, 0);
  EXPECT_EQ(h.fields[1].offset, 1041);
  EXPECT_TRUE(h.notes.empty());

  // Without displacements the fields are laid out after the repair.
  t.fields[0].displacement = t.fields[1].displacement = 0;
  h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.fields[0].length, 1040);
  EXPECT_EQ(h.fields[1].offset, 1041);

  // An ordinary table whose lengths add up is untouched.
  t.fields[0] = {"CODE", 'C', 16, 4};
  // 1 + 16 + 5 = 22 already adds up with the lengths as written, so the decimals of 4 are not
  // taken as a high byte.
  t.recordLength = 22;
  h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.fields[0].length, 16);
  EXPECT_EQ(h.fields[0].decimals, 4);
}

// All displacements are zero at first, so offsets are counted up from 1 and B lands on 11.
TEST(DBFHeaderTests, VisualFoxProDisplacementsAreKeptOnlyWhenTheyFit) {
  TableSpec t;
  t.version = 0x30;
  t.fields = {{"A", 'C', 10, 0, 0, 0}, {"B", 'C', 10, 0, 0, 0}, {"C", 'C', 10, 0, 0, 0}};
  auto h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.fields[1].offset, 11);

  // Stored out of order: the file's displacements win.
  t.fields = {{"A", 'C', 10, 0, 0, 21}, {"B", 'C', 10, 0, 0, 1}, {"C", 'C', 10, 0, 0, 11}};
  h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.fields[0].offset, 21);
  EXPECT_EQ(h.fields[1].offset, 1);

  // 25 + 10 passes the 31-byte record. One bad displacement discards them all: A returns to 1 and
  // C to 21, although the values of B and C were fine.
  t.fields[0].displacement = 25;  // would end past the record
  h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.fields[0].offset, 1);
  EXPECT_EQ(h.fields[2].offset, 21);
}

// Bits are dealt out in field order, the length bit before the null bit. V takes 0 and 1, plain C
// takes none, Q takes 2 for its length, and N takes 3 for null. Skipping or swapping one would
// shift the flags of all later fields.
TEST(DBFHeaderTests, VisualFoxProNullFlagBits) {
  TableSpec t;
  t.version = 0x30;
  t.fields = {
      {"V", 'V', 10, 0, 0x02}, {"C", 'C', 5}, {"Q", 'Q', 10}, {"N", 'N', 5, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}};
  auto h = DBFHeader::parse(t.bytes(), 1252);
  EXPECT_EQ(h.fields[0].lengthBit, 0);
  EXPECT_EQ(h.fields[0].nullBit, 1);
  EXPECT_EQ(h.fields[1].lengthBit, std::nullopt);
  EXPECT_EQ(h.fields[1].nullBit, std::nullopt);
  EXPECT_EQ(h.fields[2].lengthBit, 2);
  EXPECT_EQ(h.fields[3].nullBit, 3);
  EXPECT_EQ(h.fields[4].nullBit, std::nullopt);
  EXPECT_TRUE(h.fields[4].isSystem);
  EXPECT_TRUE(h.fields[4].binary);
  // A dBase table never numbers bits.
  t.version = 0x03;
  EXPECT_EQ(DBFHeader::parse(t.bytes(), 1252).fields[0].lengthBit, std::nullopt);
}

// The 27-character name would not fit the 11-byte slot of older descriptors, so reading it whole
// shows that the dBase 7 layout is used. The second offset is 1 + 4 = 5.
TEST(DBFHeaderTests, DBaseSevenDescriptors) {
  TableSpec t;
  t.version = 0x04;
  t.fields = {{"A_LONG_NAME_OF_TWENTY_CHARS", 'I', 4}, {"WHEN", '@', 8}};
  auto h = DBFHeader::parse(t.bytes(), 1252);
  ASSERT_EQ(h.fields.size(), 2u);
  EXPECT_EQ(h.fields[0].name, "A_LONG_NAME_OF_TWENTY_CHARS");
  EXPECT_EQ(h.fields[1].offset, 5);
  EXPECT_TRUE(h.isDBase7());
}

TEST(DBFHeaderTests, ManyFieldsBeyondTheFirstFourKilobytesAreRead) {
  TableSpec t;
  t.version = 0x30;
  for (int i = 0; i < 200; ++i) t.fields.push_back({"F" + std::to_string(i), 'C', 2});
  std::string bytes = t.bytes();
  // (4096 - 32) / 32 = 127 whole descriptors. Running out of bytes before a terminator must
  // therefore end the list and not raise an error.
  EXPECT_EQ(DBFHeader::parse(bytes, 1252).fields.size(), 200u);
  // A 4096-byte head, as recognition reads it, still parses with the descriptors it holds.
  EXPECT_EQ(DBFHeader::parse(bytes.substr(0, 4096), 1252).fields.size(), 127u);
}

// N without decimals counts as an integer column, while F stays a number even with none. The
// detail adds the length for the N, F and V fields; D, @, +, L, M and G show just their letter.
TEST(DBFHeaderTests, KindsDetailsAndMemoExtensions) {
  struct Case {
    DBFField field;
    ColumnKind kind;
    std::string detail;
  };
  for (const auto& c : std::vector<Case>{{field('N', 10, 2), ColumnKind::number, "N 10.2"},
                                         {field('N', 10, 0), ColumnKind::integer, "N 10"},
                                         {field('F', 8, 0), ColumnKind::number, "F 8"},
                                         {field('V', 20, 0), ColumnKind::text, "V 20"},
                                         {field('D', 8, 0), ColumnKind::date, "D"},
                                         {field('@', 8, 0), ColumnKind::dateTime, "@"},
                                         {field('+', 4, 0), ColumnKind::integer, "+"},
                                         {field('L', 1, 0), ColumnKind::boolean, "L"},
                                         {field('M', 10, 0), ColumnKind::memo, "M"},
                                         {field('G', 10, 0), ColumnKind::binary, "G"}}) {
    EXPECT_EQ(c.field.kind(), c.kind) << c.field.type;
    EXPECT_EQ(c.field.detail(), c.detail);
  }
  // The extension depends on the flavor alone, so a default header with nothing parsed is enough.
  DBFHeader h;
  h.flavor = DBFFlavor::clipperSix;
  EXPECT_EQ(h.memoExtension(), "smt");
  h.flavor = DBFFlavor::foxBase;
  EXPECT_EQ(h.memoExtension(), "fpt");
  h.flavor = DBFFlavor::dBase4;
  EXPECT_EQ(h.memoExtension(), "dbt");
  EXPECT_EQ(rawValue(DBFFlavor::visualFoxPro), "visualFoxPro");
  EXPECT_EQ(dbfFlavorFromRawValue("clipperSix"), DBFFlavor::clipperSix);
  // Raw values are matched with their case, so an all-lower-case spelling is not found. The
  // display name below is a different string and cannot be used for this lookup.
  EXPECT_EQ(dbfFlavorFromRawValue("dbase3"), std::nullopt);
  EXPECT_EQ(name(DBFFlavor::foxPro), "FoxPro 2");
}

}  // namespace
}  // namespace vx

/*
 * Builds DBFTable straight from bytes in memory, without the loader, and checks how it repairs
 * damaged headers, picks a code page, describes columns, resolves memo references and lists
 * records. A TableSpec is filled in, often with header values that contradict its records, then
 * turned into bytes and passed to the constructor. Repairs and losses come back through notes(),
 * while damage that cannot be settled throws DBFError. The closing test compares the sliced pass
 * of recordLists() with the plain queries, on the calling thread and on several.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport/TableWriter.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/DBFTable.h"

namespace vx {
namespace {

using testing::TableSpec;

// The constructor takes the table bytes, memo bytes, memo style, a note from the memo search, the
// .cpg text and the chosen code page. No memo is passed here, so a table with memo fields built
// this way reports it missing.
DBFTable build(const std::string& bytes, std::optional<std::string> cpg = std::nullopt,
               std::optional<std::int64_t> chosen = std::nullopt) {
  return DBFTable(FileBytes(bytes), std::nullopt, std::nullopt, std::nullopt, std::move(cpg), chosen);
}

DBFTable buildWithMemo(const std::string& bytes, const std::string& memo, MemoFile::Style style) {
  return DBFTable(FileBytes(bytes), FileBytes(memo), style, std::nullopt, std::nullopt, std::nullopt);
}

// A record here is 11 bytes, one flag byte and ten of NAME. The flag sits at index 0 of the record
// string, which is where tests write to delete or damage a record.
TableSpec names(int records, char flag = ' ') {
  TableSpec t;
  t.fields = {{"NAME", 'C', 10}};
  for (int i = 0; i < records; ++i) t.records.push_back(t.record({"n" + std::to_string(i)}, flag));
  return t;
}

TEST(DBFTableTests, RecordCountRepairs) {
  struct Case {
    std::string what;
    TableSpec spec;
    std::int64_t count;
    std::vector<DBFNote> notes;
  };
  auto truncated = names(60);
  // The header promises 100 records but the bytes hold 60, so the count drops to what is there.
  truncated.recordCount = 100;
  auto missing = names(5);
  missing.recordCount = 0;
  auto missingNul = names(5);
  missingNul.recordCount = 0;
  // A zero count is raised only if the data begins like a record. With NUL as the first flag the
  // table stays empty and gets no note.
  missingNul.records[0][0] = '\0';
  auto stale = names(5);
  stale.recordCount = 3;
  // A deleted record still counts as a record, so both extra ones are accepted and the count goes
  // from 3 to 5.
  stale.records[4][0] = '*';
  auto notStale = names(5);
  notStale.recordCount = 3;
  // The fourth record has a valid flag but the fifth does not. The count stays at 3 and is not
  // raised to 4, so the extra bytes are taken as a whole or not at all.
  notStale.records[4][0] = 'x';
  std::vector<Case> cases = {
      {"truncated", truncated, 60, {DBFNote::truncated(100, 60)}},
      {"missing", missing, 5, {DBFNote::countMissing(5)}},
      {"missing, first flag NUL", missingNul, 0, {}},
      {"stale", stale, 5, {DBFNote::countStale(3, 5)}},
      {"stale stops at another byte", notStale, 3, {}},
      {"end-of-file byte is not a record", names(4), 4, {}},
  };
  for (const auto& c : cases) {
    auto table = build(c.spec.bytes());
    EXPECT_EQ(table.recordCount(), c.count) << c.what;
    EXPECT_EQ(table.notes(), c.notes) << c.what;
  }
}

// dBase III fields needing 21 bytes behind a header that says 10.
TableSpec shortRecordLength(std::uint32_t count, std::size_t dataBytes) {
  // The needed 21 bytes are one flag byte and two fields of ten. The data is a single run of
  // blanks whose length the caller picks, so the tests control how many bytes remain after whole
  // records.
  TableSpec t;
  t.fields = {{"A", 'C', 10}, {"B", 'C', 10}};
  t.recordLength = 10;
  t.recordCount = count;
  t.endOfFileMarker = false;
  std::string data(dataBytes, ' ');
  t.records = {data};
  return t;
}

TEST(DBFTableTests, RecordLengthRepairAndDamage) {
  // 4 x 21 = 84, which leaves one byte of the 85, and the repair is accepted. The repair note
  // belongs to the table, while the finding that led to it stays in the header's own notes.
  auto repaired = build(shortRecordLength(4, 85).bytes());
  EXPECT_EQ(repaired.notes(), std::vector<DBFNote>{DBFNote::recordLengthFixed(10, 21)});
  EXPECT_EQ(repaired.header().recordLength, 21);
  EXPECT_EQ(repaired.recordCount(), 4);
  EXPECT_EQ(repaired.header().notes, std::vector<DBFNote>{DBFNote::fieldsLongerThanRecord()});

  // Four records of 21 bytes explain only 84 of the 200, so the stated count does not support the
  // repaired length.
  EXPECT_THROW(build(shortRecordLength(4, 200).bytes()), DBFError);
  // With no stated count the data size has to confirm the length: 63 is exactly 3 x 21 and 64
  // leaves one byte, so both give three records.
  for (std::size_t bytes : {63u, 64u}) {
    auto t = build(shortRecordLength(0, bytes).bytes());
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.notes(), (std::vector<DBFNote>{DBFNote::recordLengthFixed(10, 21), DBFNote::countMissing(3)}));
  }
  try {
    // 65 = 3 x 21 + 2, and two spare bytes are too many for the repair.
    build(shortRecordLength(0, 65).bytes());
    FAIL();
  } catch (const DBFError& e) {
    EXPECT_EQ(e, DBFError::recordLengthDamaged());
  }
  // A longer record length than the fields need stays.
  auto longer = names(2);
  longer.recordLength = 20;
  // The field and its flag need 11 bytes, and nine bytes of filler bring each record to 20.
  // Reading "b" from the second record shows that the stated length sets the step between records.
  longer.records = {longer.record({"a"}) + std::string(9, 'x'), longer.record({"b"}) + std::string(9, 'y')};
  auto table = build(longer.bytes());
  EXPECT_EQ(table.header().recordLength, 20);
  EXPECT_EQ(table.cell(1, 0), CellValue::ofText("b"));
  EXPECT_TRUE(table.notes().empty());
}

TEST(DBFTableTests, ShorterThanItsHeaderIsNotATable) {
  auto t = names(0);
  t.headerLength = 200;  // the descriptors are there, the rest of the header is not
  try {
    // A 32-byte header start and one 32-byte descriptor fit in these 100 bytes, so the refusal has
    // to come from the stated header length.
    build(t.bytes().substr(0, 100));
    FAIL();
  } catch (const DBFError& e) {
    EXPECT_EQ(e, DBFError::notDBF());
  }
}

TEST(DBFTableTests, CodePageSources) {
  auto t = names(1);
  t.languageDriver = 0xC9;
  auto table = build(t.bytes());
  EXPECT_EQ(table.codePage(), 1251);
  EXPECT_EQ(table.codePageSource(), CodePageSource::fromLanguageDriver(0xC9));

  // The line break after the number must not spoil it. A usable .cpg wins over the driver byte,
  // and the chosen page below wins over both.
  table = build(t.bytes(), std::string("866\r\n"));
  EXPECT_EQ(table.codePage(), 866);
  EXPECT_EQ(table.codePageSource(), CodePageSource::cpgFile());

  table = build(t.bytes(), std::string("866"), 1250);
  EXPECT_EQ(table.codePage(), 1250);
  EXPECT_EQ(table.codePageSource(), CodePageSource::chosen());

  // A .cpg naming nothing usable falls through to the driver byte.
  table = build(t.bytes(), std::string("ISO-8859-5"));
  EXPECT_EQ(table.codePageSource(), CodePageSource::fromLanguageDriver(0xC9));

  t.languageDriver = 0x69;  // Mazovia, which the platform lacks
  table = build(t.bytes());
  // The guess takes account of the page that was asked for: a similar plain table with no driver
  // byte set gets 437 in the next test.
  EXPECT_EQ(table.codePage(), 852);
  EXPECT_EQ(table.codePageSource(), CodePageSource::guessed());
  EXPECT_EQ(table.notes(), std::vector<DBFNote>{DBFNote::codePageUnavailable(620)});
}

TEST(DBFTableTests, GuessedCodePages) {
  auto t = names(3);
  EXPECT_EQ(build(t.bytes()).codePage(), 437);
  t.version = 0x30;
  EXPECT_EQ(build(t.bytes()).codePage(), 1252);
  EXPECT_EQ(build(t.bytes()).codePageSource(), CodePageSource::guessed());

  t.version = 0x03;
  // The bytes C3 A9 form a valid UTF-8 character, so the guess is 65001.
  t.records = {t.record({"caf\xC3\xA9"})};  // UTF-8
  EXPECT_EQ(build(t.bytes()).codePage(), 65001);
  // E9 opens a three-byte UTF-8 sequence but a plain letter follows, so the text cannot be UTF-8
  // and the guess falls back to 850.
  t.records = {t.record({"\xE9t\xE9"})};
  EXPECT_EQ(build(t.bytes()).codePage(), 850);
}

TEST(DBFTableTests, FieldNamesFollowTheTablesCodePage) {
  TableSpec t;
  t.fields = {{"\xC8\xCC\xDF", 'C', 4}};  // ИМЯ in 1251, other letters in 866 and 1252
  t.records = {t.record({"x"})};
  t.languageDriver = 0xC9;
  // Names are decoded with the page the table settles on, so the same three bytes give other
  // letters once the driver byte changes below.
  EXPECT_EQ(build(t.bytes()).header().fields[0].name, "\xD0\x98\xD0\x9C\xD0\xAF");
  EXPECT_EQ(build(t.bytes()).columns()[0].name, "\xD0\x98\xD0\x9C\xD0\xAF");
  t.languageDriver = 0x03;
  EXPECT_EQ(build(t.bytes()).header().fields[0].name, "\xC3\x88\xC3\x8C\xC3\x9F");
}

TEST(DBFTableTests, ColumnsSkipSystemAndNullFlagFields) {
  TableSpec t;
  t.version = 0x30;
  t.fields = {{"ID", 'I', 4},     {"NOTE", 'M', 4},      {"PIC", 'G', 4},
              {"DBL", 'B', 8, 2}, {"AMOUNT", 'N', 8, 2}, {"_NullFlags", '0', 1, 0, 0x05}};
  auto table = build(t.bytes());
  ASSERT_TRUE(table.nullFlags());
  EXPECT_EQ(table.nullFlags()->name, "_NullFlags");
  // Maps visible columns to header fields. Field 5 is missing because _NullFlags is reached
  // through nullFlags() and is not shown as a column.
  EXPECT_EQ(table.fieldIndexes(), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(table.columns(), (std::vector<ColumnInfo>{{"ID", ColumnKind::integer, "I"},
                                                      {"NOTE", ColumnKind::memo, "M"},
                                                      {"PIC", ColumnKind::binary, "G"},
                                                      {"DBL", ColumnKind::number, "B"},
                                                      {"AMOUNT", ColumnKind::number, "N 8.2"}}));
  // Outside Visual FoxPro a B field is a memo reference.
  t.version = 0x8B;
  t.fields = {{"DBL", 'B', 10}};
  EXPECT_EQ(build(t.bytes()).columns()[0].kind, ColumnKind::binary);
}

TEST(DBFTableTests, ReservedFlagBytesOutsideVisualFoxProHideNoColumn) {
  TableSpec t;
  // Under this version the flag byte carries no meaning, so it must not hide a field. The last
  // field starts at 1 + 16 x 3 = 49 in the record, and reading it proves that no field was dropped
  // from the layout.
  for (int i = 0; i < 17; ++i) t.fields.push_back({"F" + std::to_string(i), 'C', 3, 0, 0x17});
  t.records = {t.record(std::vector<std::string>(17, "abc"))};
  auto table = build(t.bytes());
  ASSERT_EQ(table.columns().size(), 17u);
  EXPECT_EQ(table.cell(0, 16), CellValue::ofText("abc"));
}

TEST(DBFTableTests, VisualFoxProLongCharacterFieldKeepsAllItsText) {
  TableSpec t;
  t.version = 0x30;
  // For a C field the decimals byte serves as the high byte of the length: 16 + 4 x 256 = 1040. N
  // therefore starts at 1 + 1040 = 1041, and the record takes 1041 + 3 = 1044 bytes.
  t.fields = {{"TEXT", 'C', 16, 4, 0, 1}, {"N", 'N', 3, 0, 0, 1041}};
  t.recordLength = 1044;
  std::string text = std::string(1000, 'x') + "end";
  // The 1003 characters of text are padded with 37 blanks, which the cell drops again.
  t.records = {" " + text + std::string(1040 - text.size(), ' ') + " 42"};
  auto table = build(t.bytes());
  EXPECT_EQ(table.columns()[0].detail, "C 1040");
  EXPECT_EQ(table.cell(0, 0), CellValue::ofText(text));
  EXPECT_EQ(table.cell(0, 1), CellValue::ofNumber(42, "42"));
}

TEST(DBFTableTests, MemoNotes) {
  TableSpec t;
  t.version = 0xF5;
  t.fields = {{"NOTE", 'M', 10}};
  t.records = {t.record({"         1"})};
  // No memo bytes and no note from a search: the extension alone.
  EXPECT_EQ(build(t.bytes()).notes(), std::vector<DBFNote>{DBFNote::memoMissing("FPT")});
  // A note handed in by the memo search replaces the general one, so the caller's reason is kept.
  auto noted = DBFTable(FileBytes(t.bytes()), std::nullopt, std::nullopt, DBFNote::memoNeedsAccess("a.fpt"),
                        std::nullopt, std::nullopt);
  EXPECT_EQ(noted.notes(), std::vector<DBFNote>{DBFNote::memoNeedsAccess("a.fpt")});
  // A memo file too small for its style counts as none.
  auto tiny = buildWithMemo(t.bytes(), "abc", MemoFile::Style::fpt);
  EXPECT_FALSE(tiny.memo());
  EXPECT_EQ(tiny.notes(), std::vector<DBFNote>{DBFNote::memoMissing("FPT")});
  // A header that declares a memo file without memo fields: nothing about memos.
  auto plain = names(1);
  plain.version = 0x83;
  // The note handed in is dropped, since no column of this table could need the memo file.
  auto table = DBFTable(FileBytes(plain.bytes()), std::nullopt, std::nullopt, DBFNote::memoMissing("x.DBT"),
                        std::nullopt, std::nullopt);
  EXPECT_TRUE(table.notes().empty());
  EXPECT_FALSE(table.memo());
}

TEST(DBFTableTests, MemoStartsKeepOnlyKnownBlockStarts) {
  // Each entry is a block type and its text. Type 7 is not a known one, so the third block exists
  // but must not count as a memo start.
  auto image = testing::fptFile(64, {{1, "one"}, {1, "five"}, {7, "bad type"}});
  TableSpec t;
  t.version = 0xF5;
  t.fields = {{"NOTE", 'M', 10}};
  // Right-aligns the number in the ten bytes of the field; 8 becomes nine blanks and the digit.
  auto ref = [&](std::uint32_t b) {
    return t.record({std::string(10 - std::to_string(b).size(), ' ') + std::to_string(b)});
  };
  t.records = {ref(image.blocks[1]), ref(image.blocks[0]), ref(image.blocks[1]),
               ref(image.blocks[2]), t.record({"12x"}),    ref(0)};
  auto table = buildWithMemo(t.bytes(), image.bytes, MemoFile::Style::fpt);
  // The references name the second block first and twice, yet the starts come out ascending and
  // once each. The bad type, the malformed "12x" and the empty reference 0 are left out without an
  // error.
  EXPECT_EQ(table.memoStarts(), (std::vector<std::int64_t>{image.blocks[0], image.blocks[1]}));
}

TEST(DBFTableTests, DeletionFlags) {
  auto t = names(3);
  t.records[1][0] = '*';
  auto table = build(t.bytes());
  EXPECT_FALSE(table.isDeleted(0));
  EXPECT_TRUE(table.isDeleted(1));
  // Indexes outside the table, past the end or negative, answer false.
  EXPECT_FALSE(table.isDeleted(3));
  EXPECT_FALSE(table.isDeleted(-1));
  EXPECT_EQ(table.recordIndexes(true), (RowList{0, 1, 2}));
  EXPECT_EQ(table.recordIndexes(false), (RowList{0, 2}));
  EXPECT_EQ(table.deletedCount(), 1);

  auto gone = build(names(4, '*').bytes());
  EXPECT_TRUE(gone.recordIndexes(false).empty());
  EXPECT_EQ(gone.deletedCount(), 4);
  // The raw record includes its flag byte. Past the last record the answer is nullopt and not an
  // empty string.
  EXPECT_EQ(table.recordBytes(2), t.records[2]);
  EXPECT_EQ(table.recordBytes(3), std::nullopt);
}

// What a caller with workers lends: every slice on a thread of its own, the last started first.
void runOnThreads(std::size_t count, const std::function<void(std::size_t)>& slice) {
  // A jthread joins when it is destroyed, so this function returns only after every slice has
  // finished. That also keeps the borrowed slice function alive for the threads.
  std::vector<std::jthread> threads;
  // The index is captured by value because the loop goes on changing it. Testing before the
  // decrement keeps the unsigned counter right, and a count of 0 starts no thread.
  for (std::size_t i = count; i-- > 0;) threads.emplace_back([&slice, i] { slice(i); });
}

// The open pass in slices against the one-record-at-a-time answers, with the records cut across
// many slices, deleted ones in every one, at the edges and nowhere.
TEST(DBFTableTests, RecordListsInSlicesMatchThePlainPass) {
  struct Case {
    const char* name;
    int records;
    std::function<bool(int)> deleted;
  };
  const std::vector<Case> cases = {
      {"none deleted", 300'000, [](int) { return false; }},
      {"every 7th", 300'000, [](int r) { return r % 7 == 3; }},
      {"all deleted", 140'000, [](int) { return true; }},
      {"first and last slice only", 270'000, [](int r) { return r < 5 || r >= 269'990; }},
      {"empty", 0, [](int) { return false; }},
      {"one", 1, [](int) { return true; }},
  };
  for (const auto& c : cases) {
    TableSpec t;
    t.fields = {{"N", 'C', 3}};
    for (int r = 0; r < c.records; ++r) t.records.push_back(t.record({"x"}, c.deleted(r) ? '*' : ' '));
    const auto table = build(t.bytes());
    // An empty RunSlices must work too and leaves recordLists() to do the pass without help. With
    // threads the slices may finish in any order, so the lists must not depend on it.
    for (const RunSlices& run : {RunSlices(), RunSlices(runOnThreads)}) {
      const auto lists = table.recordLists(run);
      EXPECT_EQ(lists.all, table.recordIndexes(true)) << c.name;
      EXPECT_EQ(lists.deleted, table.deletedCount()) << c.name;
      // When nothing is deleted the live list stays empty and lists.all serves in its place, so a
      // caller has to look at the deleted count before using lists.live.
      EXPECT_EQ(lists.deleted == 0 ? lists.all : lists.live, table.recordIndexes(false)) << c.name;
      if (lists.deleted == 0) {
        EXPECT_TRUE(lists.live.empty()) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace vx

// Acceptance against real tables from a public reader's test suite, with that reader's own
// summaries as the oracle for flavor, memo file, record count and fields. Where our reading
// rules differ from that reader, our rules hold and the case below says why.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "TestSupport/TableWriter.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/DBFLoader.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

const fs::path corpus = fs::path(VX_CORPUS_DIR) / "dbf";

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body, before the first access to the corpus.
#define SKIP_WITHOUT_CORPUS() \
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus << "; real-table checks skipped"

struct SummaryField {
  std::string name;
  char type;
  std::int64_t length;
  std::int64_t decimals;
};

struct Summary {
  std::string table;
  int version = 0;
  bool memoFile = false;
  std::int64_t records = 0;
  std::vector<SummaryField> fields;
};

// Picks values by fixed line prefixes, so the substr offsets must equal the prefix lengths: "Type:
// (" has 7 characters, and the two after it are the version in hex, 83 giving 131. Lines that
// match nothing are ignored, and an unreadable file yields the defaults.
Summary readSummary(const fs::path& path) {
  std::ifstream in(path);
  Summary s;
  std::string line;
  bool inFields = false;
  while (std::getline(in, line)) {
    if (line.rfind("Database: ", 0) == 0) s.table = line.substr(10);
    if (line.rfind("Type: (", 0) == 0) s.version = std::stoi(line.substr(7, 2), nullptr, 16);
    if (line.rfind("Memo File: ", 0) == 0) s.memoFile = line.substr(11) == "true";
    if (line.rfind("Records: ", 0) == 0) s.records = std::stoll(line.substr(9));
    // The dashed rule ends the column headings; the non-empty lines after it are field rows.
    if (line.rfind("-----", 0) == 0) {
      inFields = true;
      continue;
    }
    if (inFields && !line.empty()) {
      std::istringstream row(line);
      SummaryField f;
      std::string type;
      // Splits on white space, so a field name containing a blank would shift the later values.
      row >> f.name >> type >> f.length >> f.decimals;
      f.type = type[0];
      s.fields.push_back(f);
    }
  }
  return s;
}

// A separate list of expectations, kept apart from the parser so that the two can disagree. at
// throws for a version not listed, so a new corpus table with another version fails loudly until
// it is added here.
DBFFlavor flavorOfVersion(int version) {
  static const std::map<int, DBFFlavor> flavors = {{0x02, DBFFlavor::foxBase},      {0x03, DBFFlavor::dBase3},
                                                   {0x30, DBFFlavor::visualFoxPro}, {0x31, DBFFlavor::visualFoxPro},
                                                   {0x32, DBFFlavor::visualFoxPro}, {0x83, DBFFlavor::dBase3},
                                                   {0x8b, DBFFlavor::dBase4},       {0xf5, DBFFlavor::foxPro}};
  return flavors.at(version);
}

// The summaries drive the test: each one names its table, and tables without a summary are not
// visited. Besides the header, every cell is read and must not come out as unreadable, which also
// proves that the memo references resolve.
TEST(DBFCorpusTests, TablesMatchTheirSummaries) {
  SKIP_WITHOUT_CORPUS();
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    std::string file = entry.path().filename().string();
    if (!file.ends_with("_summary.txt")) continue;
    Summary s = readSummary(entry.path());
    SCOPED_TRACE(s.table);
    if (s.table == "dbase_02.dbf") {
      // Its 0x02 header is an older, shorter layout (16-byte descriptors from offset 8) that our
      // header rules do not know. Read by our rules, the seventh 32-byte descriptor has a
      // control byte for its type, so the table is refused rather than misread.
      try {
        DBFLoader::load(corpus / s.table);
        ADD_FAILURE() << "dbase_02.dbf opened";
      } catch (const DBFError& e) {
        // Field numbers in errors count from 1, so 7 is the seventh descriptor.
        EXPECT_EQ(e, DBFError::fieldWithoutType(7));
      }
      // Leaves the refused table out of the count checked at the end.
      continue;
    }
    DBFTable table = DBFLoader::load(corpus / s.table);
    EXPECT_EQ(table.header().version, s.version);
    EXPECT_EQ(table.header().flavor, flavorOfVersion(s.version));
    EXPECT_EQ(table.memo().has_value(), s.memoFile);
    EXPECT_EQ(table.recordCount(), s.records);
    // Has to be an ASSERT: the loop below indexes both lists by the same number.
    ASSERT_EQ(table.header().fields.size(), s.fields.size());
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
      const DBFField& f = table.header().fields[i];
      EXPECT_EQ(f.name, s.fields[i].name) << i;
      EXPECT_EQ(f.type, s.fields[i].type) << i;
      EXPECT_EQ(f.length, s.fields[i].length) << i;
      EXPECT_EQ(f.decimals, s.fields[i].decimals) << i;
    }
    for (std::int64_t r = 0; r < table.recordCount(); ++r) {
      for (std::int64_t c = 0; c < static_cast<std::int64_t>(table.columns().size()); ++c) {
        EXPECT_NE(table.cell(r, c).kind(), CellValue::Kind::unreadable) << "record " << r << " column " << c;
      }
    }
    ++checked;
  }
  // Guards against a pass without work, for instance when the directory exists but the summaries
  // were renamed.
  EXPECT_GE(checked, 9);
}

TEST(DBFCorpusTests, DBaseThreeMemoRecord) {
  SKIP_WITHOUT_CORPUS();
  DBFTable table = DBFLoader::load(corpus / "dbase_83.dbf");
  EXPECT_TRUE(table.notes().empty());
  EXPECT_EQ(table.cell(0, 0), CellValue::ofNumber(87, "87"));
  EXPECT_EQ(table.cell(0, 6), CellValue::ofText("Assorted Petits Fours"));
  EXPECT_EQ(table.cell(0, 9), CellValue::ofNumber(0, "0.00"));
  EXPECT_EQ(table.cell(0, 12), CellValue::ofNumber(5.51, "5.51"));
  EXPECT_EQ(table.cell(0, 13), CellValue::ofBool(true));
  // Column 11 is the memo. Its inner CR LF pairs must survive the reading, so the expected start
  // spans a line break.
  std::string memo = table.cell(0, 11).text();
  EXPECT_TRUE(memo.starts_with("Our Original assortment...a little taste of heaven for everyone.  Let us\r\nselect"));
  EXPECT_TRUE(memo.ends_with("Milk chocolate squares, and Raspberry Blanc."));

  // The table still opens without its memo file: the loss appears once as a note and in the memo
  // cell, while ordinary columns read as before.
  DBFTable missing = DBFLoader::load(corpus / "dbase_83_missing_memo.dbf");
  EXPECT_EQ(missing.notes(), std::vector<DBFNote>{DBFNote::memoMissing("dbase_83_missing_memo.DBT")});
  EXPECT_EQ(missing.cell(0, 11), CellValue::ofUnreadable("memo"));
  EXPECT_EQ(missing.cell(0, 6), CellValue::ofText("Assorted Petits Fours"));
}

// The language driver byte C9 selects 1251, and the source records that byte, so a caller can tell
// a stated code page from a guessed one.
TEST(DBFCorpusTests, CodePagesOfRealTables) {
  SKIP_WITHOUT_CORPUS();
  DBFTable cp1251 = DBFLoader::load(corpus / "cp1251.dbf");
  EXPECT_EQ(cp1251.codePage(), 1251);
  EXPECT_EQ(cp1251.codePageSource(), CodePageSource::fromLanguageDriver(0xC9));

  // Mazovia (620) has no converter here: noted, read in 852.
  DBFTable mazovia = DBFLoader::load(corpus / "mazovia.dbf");
  EXPECT_EQ(mazovia.codePage(), 852);
  EXPECT_EQ(mazovia.codePageSource(), CodePageSource::guessed());
  EXPECT_EQ(mazovia.notes(), std::vector<DBFNote>{DBFNote::codePageUnavailable(620)});
}

TEST(DBFCorpusTests, OtherRealTablesOpen) {
  SKIP_WITHOUT_CORPUS();
  // A bare header whose descriptor list ends at once: a table needs at least one field.
  try {
    DBFLoader::load(corpus / "polygon.dbf");
    ADD_FAILURE() << "polygon.dbf opened";
  } catch (const DBFError& e) {
    EXPECT_EQ(e, DBFError::noFields());
  }

  DBFTable seven = DBFLoader::load(corpus / "dbase_8c.dbf");
  EXPECT_EQ(seven.header().flavor, DBFFlavor::dBase7);
  EXPECT_GT(seven.recordCount(), 0);

  // These tables have no expected values here; the loop reads every cell and drops the result, so
  // it fails only if a read throws or crashes.
  for (const char* name : {"calls.dbf", "contacts.dbf", "setup.dbf", "types.dbf"}) {
    DBFTable table = DBFLoader::load(corpus / "foxprodb" / name);
    EXPECT_EQ(table.header().flavor, DBFFlavor::visualFoxPro) << name;
    for (std::int64_t r = 0; r < table.recordCount(); ++r) {
      for (std::int64_t c = 0; c < static_cast<std::int64_t>(table.columns().size()); ++c) table.cell(r, c);
    }
  }
}

// recordLists gathers all, live and deleted records in one pass that may be split into slices. The
// simpler recordIndexes and deletedCount serve as the reference for it.
TEST(DBFCorpusTests, TheSlicedOpenPassGivesTheSameRowsAndCounts) {
  SKIP_WITHOUT_CORPUS();
  // Runs the slices last to first, so a result that relies on slice 0 finishing before slice 1
  // comes out in the wrong order. The test before the decrement keeps the unsigned index from
  // wrapping and makes a count of 0 run nothing.
  const auto runInReverse = [](std::size_t count, const std::function<void(std::size_t)>& slice) {
    for (std::size_t i = count; i-- > 0;) slice(i);
  };
  int tables = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    std::string extension = entry.path().extension().string();
    // Lower-cases the extension so that files ending in .DBF are included on case-sensitive file
    // systems too.
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (!entry.is_regular_file() || extension != ".dbf") continue;
    // Declared outside the try block so that it outlives it; tables that are refused on purpose
    // are skipped, not failed.
    std::optional<DBFTable> table;
    try {
      table.emplace(DBFLoader::load(entry.path()));
    } catch (const DBFError&) {
      continue;
    }
    ++tables;
    for (const RunSlices& run : {RunSlices(), RunSlices(runInReverse)}) {
      const auto lists = table->recordLists(run);
      EXPECT_EQ(lists.all, table->recordIndexes(true)) << entry.path();
      EXPECT_EQ(lists.deleted, table->deletedCount()) << entry.path();
      // With no deleted records the live rows are taken from all, so callers must check deleted
      // before using live.
      EXPECT_EQ(lists.deleted == 0 ? lists.all : lists.live, table->recordIndexes(false)) << entry.path();
    }
  }
  EXPECT_GT(tables, 10);
}

}  // namespace
}  // namespace vx

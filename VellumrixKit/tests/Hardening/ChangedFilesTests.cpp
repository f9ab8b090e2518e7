// Files that change on disk while a table is open: truncated, emptied or rewritten by another
// program. The process lives through every read (cells, sort, search index, exports), the
// table says it changed, and what it gives from then on is unreadable, never the new bytes
// under the old layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "TestSupport/TableWriter.h"
#include "VellumrixKit/DBF/DBFLoader.h"
#include "VellumrixKit/DBF/FileReading.h"
#include "VellumrixKit/Export/SQLiteExport.h"
#include "VellumrixKit/Export/TableExport.h"
#include "VellumrixKit/Query/SearchIndex.h"
#include "VellumrixKit/Query/TableQuery.h"
#include "support/TempFolder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using hardening::TempFolder;
using hardening::writeFile;

constexpr int recordCount = 4000;

// A FoxPro table of many pages with a memo file of many pages: NAME C 20, AMOUNT N 10 2, NOTE M.
testing::TableSpec orders(const testing::MemoImage& memo) {
  testing::TableSpec t;
  t.version = 0xF5;
  t.fields = {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10, 2}, {"NOTE", 'M', 10}};
  for (int r = 0; r < recordCount; ++r) {
    t.records.push_back(t.record({"name " + std::to_string(r), std::to_string(r) + ".50",
                                  std::to_string(memo.blocks[static_cast<std::size_t>(r)])}));
  }
  return t;
}

testing::MemoImage notes(const std::string& word) {
  std::vector<std::pair<std::uint32_t, std::string>> entries;
  for (int r = 0; r < recordCount; ++r) entries.emplace_back(1, word + " " + std::to_string(r));
  return testing::fptFile(64, entries);
}

void cutTo(const fs::path& path, off_t size) { ASSERT_EQ(::truncate(path.c_str(), size), 0); }

struct Change {
  const char* name;
  const char* file;  // the file changed
  std::function<void(const fs::path&)> apply;
  bool readsFindIt;  // a read meets a page that is gone, before any look at the file system
};

TEST(ChangedFiles, TablesAndMemoFilesChangedUnderAnOpenTableReadAsChangedNeverAsGarbage) {
  const testing::MemoImage memo = notes("note");
  const std::string table = orders(memo).bytes();
  const auto half = static_cast<off_t>(table.size() / 2);
  const auto memoHalf = static_cast<off_t>(memo.bytes.size() / 2);
  // Another table, longer, of another layout, written over the file in place.
  testing::TableSpec larger;
  larger.fields = {{"CODE", 'N', 5}, {"TITLE", 'C', 60}};
  for (int r = 0; r < 2 * recordCount; ++r) larger.records.push_back(larger.record({std::to_string(r), "title"}));
  const std::string largerMemo = notes("other text, longer than the first").bytes;
  const std::vector<Change> changes = {
      {"table cut to half", "ORDERS.DBF", [&](const fs::path& p) { cutTo(p, half); }, true},
      {"table cut to its header", "ORDERS.DBF", [&](const fs::path& p) { cutTo(p, 200); }, true},
      {"table emptied", "ORDERS.DBF", [&](const fs::path& p) { cutTo(p, 0); }, true},
      {"table rewritten larger", "ORDERS.DBF", [&](const fs::path& p) { writeFile(p, larger.bytes()); }, false},
      {"memo cut to half", "ORDERS.FPT", [&](const fs::path& p) { cutTo(p, memoHalf); }, true},
      {"memo emptied", "ORDERS.FPT", [&](const fs::path& p) { cutTo(p, 0); }, true},
      {"memo rewritten larger", "ORDERS.FPT", [&](const fs::path& p) { writeFile(p, largerMemo); }, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    TempFolder dir;
    writeFile(dir / "ORDERS.DBF", table);
    writeFile(dir / "ORDERS.FPT", memo.bytes);
    if (!FileReading::canMap(dir / "ORDERS.DBF")) GTEST_SKIP() << "the temp folder is not on a mappable volume here";
    const DBFTable t = DBFLoader::load(dir / "ORDERS.DBF");
    ASSERT_TRUE(t.bytes().isMapped());
    ASSERT_TRUE(t.memo() && t.memo()->bytes().isMapped());
    EXPECT_FALSE(t.checkOnDisk());
    EXPECT_EQ(t.cell(recordCount - 1, 2), CellValue::ofText("note 3999"));

    change.apply(dir / change.file);
    const RowList rows = t.recordIndexes(true);
    // Every consumer reads through the change; none may end the process.
    for (std::int64_t r = 0; r < recordCount; ++r) {
      for (std::int64_t c = 0; c < 3; ++c) (void)t.cell(r, c);
    }
    EXPECT_EQ(t.changedOnDisk(), change.readsFindIt);
    (void)TableQuery::sort(t, rows, 2, true);
    (void)SearchIndex::make(t, {});
    (void)TableExport::csv(t, rows);
    SQLiteExport::write(t, rows, "orders", dir / "out.sqlite");

    EXPECT_TRUE(t.checkOnDisk());
    for (std::int64_t r = 0; r < recordCount; r += 97) {
      for (std::int64_t c = 0; c < 3; ++c) EXPECT_EQ(t.cell(r, c), CellValue::ofUnreadable("changed")) << r << c;
    }
  }
}

// A large table is passed over through its file rather than its pages: a read that comes up
// short there is a change as well.
TEST(ChangedFiles, APassThroughTheFileOfALargeTableFindsItCutShort) {
  TempFolder dir;
  testing::TableSpec t;
  t.fields = {{"NAME", 'C', 90}};
  for (int r = 0; r < 200'000; ++r) t.records.push_back(t.record({"n" + std::to_string(r)}));
  writeFile(dir / "big.dbf", t.bytes());
  if (!FileReading::canMap(dir / "big.dbf")) GTEST_SKIP() << "the temp folder is not on a mappable volume here";
  const DBFTable table = DBFLoader::load(dir / "big.dbf");
  cutTo(dir / "big.dbf", 100'000);
  const DBFTable::RecordLists lists = table.recordLists();
  EXPECT_EQ(lists.all.size(), 200'000u);
  EXPECT_TRUE(table.changedOnDisk());
}

// Bytes read into memory are still the file as it was read: they keep their values, and the
// table still says the file changed.
TEST(ChangedFiles, BytesReadIntoMemoryKeepTheirValues) {
  const std::string shm = "/dev/shm/vx-changed-files-test.dbf";
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  writeFile(shm, testing::dbfBytes({{"NAME", 'C', 10}}, {{"kept"}, {"also kept"}}));
  const DBFTable table = DBFLoader::load(shm);
  ASSERT_FALSE(table.bytes().isMapped());
  cutTo(shm, 0);
  EXPECT_TRUE(table.checkOnDisk());
  EXPECT_EQ(table.cell(1, 0), CellValue::ofText("also kept"));
  fs::remove(shm);
}

}  // namespace
}  // namespace vx

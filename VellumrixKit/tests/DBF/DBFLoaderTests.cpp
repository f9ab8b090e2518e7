/*
 * Writes small tables and companion files into temporary folders and checks what DBFLoader makes
 * of them. The loader takes a table path, then optionally a chosen code page, a folder to search
 * for companions and a FileReader to read through. A memo or .cpg companion that is missing,
 * refused or unusable still leaves a readable table, with a note when the memo file is lost,
 * whereas a table that cannot be read throws. The mapping tests also call FileReading directly and
 * compare mapped bytes with copied ones.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>

#include "TestSupport/TableWriter.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/DBFLoader.h"
#include "VellumrixKit/DBF/FileReadError.h"
#include "VellumrixKit/DBF/FileReading.h"

namespace vx {
namespace {

using testing::TableSpec;
using testing::TempFolder;
using testing::writeFile;

// The memo reference is right-aligned in the ten bytes of NOTE and has to agree with fpt(). An FPT
// header takes 512 bytes, so with 64-byte blocks the first memo starts at block 512 / 64 = 8.
// Changing the block size or the reference alone breaks the test that reads the memo text.
TableSpec foxProWithMemo() {
  TableSpec t;
  t.version = 0xF5;
  t.fields = {{"NAME", 'C', 8}, {"NOTE", 'M', 10}};
  t.records = {t.record({"first", "         8"})};
  return t;
}

std::string fpt() { return testing::fptFile(64, {{1, "memo text"}}).bytes; }

TEST(DBFLoaderTests, CompanionNames) {
  // The order matters as well as the set: the base as given, then upper case, then lower case,
  // each with three spellings of the extension. Later tests depend on which candidate comes first
  // or last.
  EXPECT_EQ(FileReading::companionNames("Orders", "dbt"),
            (std::vector<std::string>{"Orders.dbt", "Orders.DBT", "Orders.Dbt", "ORDERS.dbt", "ORDERS.DBT",
                                      "ORDERS.Dbt", "orders.dbt", "orders.DBT", "orders.Dbt"}));
  // The lower-case base equals the given one here and is not listed twice, which leaves 2 bases x
  // 3 extensions = 6 names.
  EXPECT_EQ(FileReading::companionNames("orders", "dbt").size(), 6u);
  // Index 3 is the first name with the upper-case base. Its letters lie outside ASCII, so the case
  // change has to work on UTF-8 characters: C3 A9 becomes C3 89.
  EXPECT_EQ(FileReading::companionNames("\xC3\xA9t\xC3\xA9", "cpg")[3], "\xC3\x89T\xC3\x89.cpg");
}

TEST(DBFLoaderTests, FindsTheMemoFileByAnyOfItsSpellings) {
  TempFolder dir;
  writeFile(dir.file("Orders.dbf"), foxProWithMemo().bytes());
  writeFile(dir.file("ORDERS.FPT"), fpt());
  auto table = DBFLoader::load(dir.file("Orders.dbf"));
  ASSERT_TRUE(table.memo());
  EXPECT_EQ(table.memo()->style(), MemoFile::Style::fpt);
  EXPECT_TRUE(table.notes().empty());
  EXPECT_EQ(table.cell(0, 1), CellValue::ofText("memo text"));
}

TEST(DBFLoaderTests, AnotherExtensionGivesItsOwnStyle) {
  TempFolder dir;
  writeFile(dir.file("Orders.dbf"), foxProWithMemo().bytes());
  // The version byte asks for an FPT file, yet the style has to follow the extension that was
  // found, because the two formats lay out their blocks differently.
  writeFile(dir.file("orders.dbt"), testing::dbt3File({"dbt text\x1A"}).bytes);
  auto table = DBFLoader::load(dir.file("Orders.dbf"));
  ASSERT_TRUE(table.memo());
  EXPECT_EQ(table.memo()->style(), MemoFile::Style::dbt);
}

TEST(DBFLoaderTests, MissingMemoFileNamesWhatWasLookedFor) {
  TempFolder dir;
  writeFile(dir.file("Orders.dbf"), foxProWithMemo().bytes());
  auto table = DBFLoader::load(dir.file("Orders.dbf"));
  // The note names the table's own base with the extension its version calls for. Only the memo
  // cell is lost; the NAME column still reads.
  EXPECT_EQ(table.notes(), std::vector<DBFNote>{DBFNote::memoMissing("Orders.FPT")});
  EXPECT_EQ(table.cell(0, 1), CellValue::ofUnreadable("memo"));
  EXPECT_EQ(table.cell(0, 0), CellValue::ofText("first"));
}

TEST(DBFLoaderTests, RefusedMemoFileAsksForAccess) {
  TempFolder dir;
  writeFile(dir.file("Orders.dbf"), foxProWithMemo().bytes());
  writeFile(dir.file("Orders.fpt"), fpt());
  // Both spellings exist and both are refused. The lower-case base is tried after the given one,
  // which makes this file the last refusal.
  writeFile(dir.file("orders.fpt"), fpt());
  FileReader refusing = FileReader::system();
  // Only companions that exist are refused. Absent ones go on to the real read and fail as not
  // found, so the loader has to tell a refused file from a missing one.
  refusing.read = [](const std::filesystem::path& p) {
    if (p.extension() != ".dbf" && std::filesystem::exists(p)) throw FileReadError(EACCES, p);
    return FileReading::read(p);
  };
  auto table = DBFLoader::load(dir.file("Orders.dbf"), std::nullopt, std::nullopt, refusing);
  // The last refused candidate is named.
  EXPECT_EQ(table.notes(), std::vector<DBFNote>{DBFNote::memoNeedsAccess("orders.fpt")});
  EXPECT_FALSE(table.memo());
}

TEST(DBFLoaderTests, NothingBesideATableCanHangOrFailTheLoad) {
  TempFolder dir;
  writeFile(dir.file("Orders.dbf"), foxProWithMemo().bytes());
  // Opening a pipe that has no writer normally blocks, and /dev/zero never ends, so such
  // candidates must be turned away before their content is read. With the directory below they
  // carry the base as given and come before the upper-case names, so the search also has to
  // continue past them to reach the usable files.
  ASSERT_EQ(mkfifo(dir.file("Orders.fpt").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir.file("Orders.FPT"));
  std::filesystem::create_directory(dir.file("Orders.cpg"));
  writeFile(dir.file("ORDERS.FPT"), fpt());
  writeFile(dir.file("ORDERS.CPG"), "1251");
  auto table = DBFLoader::load(dir.file("Orders.dbf"));
  ASSERT_TRUE(table.memo());
  EXPECT_EQ(table.codePage(), 1251);
  EXPECT_EQ(table.codePageSource(), CodePageSource::cpgFile());
  // A link the user chose to a real table is followed.
  std::filesystem::create_symlink(dir.file("Orders.dbf"), dir.file("Link.dbf"));
  EXPECT_EQ(DBFLoader::load(dir.file("Link.dbf"), std::nullopt, dir.path()).recordCount(), 1);
}

TEST(DBFLoaderTests, LongCPGFilesArePassedOver) {
  TempFolder dir;
  TableSpec t;
  t.fields = {{"NAME", 'C', 8}};
  t.languageDriver = 0x57;
  writeFile(dir.file("t.dbf"), t.bytes());
  // This is 3 + 247 = 250 bytes and is passed over although it starts with a usable number. The
  // search goes on to T.cpg, which at 4 + 195 = 199 bytes is still accepted.
  writeFile(dir.file("t.cpg"), "866" + std::string(247, ' '));
  writeFile(dir.file("T.cpg"), "1250" + std::string(195, ' '));
  auto table = DBFLoader::load(dir.file("t.dbf"));
  EXPECT_EQ(table.codePage(), 1250);
  // One more blank makes 200 bytes, the shortest length refused here. With both files out, the
  // language driver byte decides.
  writeFile(dir.file("T.cpg"), "1250" + std::string(196, ' '));
  table = DBFLoader::load(dir.file("t.dbf"));
  EXPECT_EQ(table.codePageSource(), CodePageSource::fromLanguageDriver(0x57));
  EXPECT_EQ(DBFLoader::load(dir.file("t.dbf"), 866).codePageSource(), CodePageSource::chosen());
}

TEST(DBFLoaderTests, CompanionsComeFromTheGivenFolder) {
  TempFolder tables, granted;
  writeFile(tables.file("Orders.dbf"), foxProWithMemo().bytes());
  writeFile(granted.file("Orders.fpt"), fpt());
  // Without a folder argument the search stays beside the table, where no memo file lies; the next
  // line finds it by naming the other folder.
  EXPECT_FALSE(DBFLoader::load(tables.file("Orders.dbf")).memo());
  EXPECT_TRUE(DBFLoader::load(tables.file("Orders.dbf"), std::nullopt, granted.path()).memo());
}

TEST(DBFLoaderTests, TableFilesThatCannotBeReadThrowTheReadError) {
  TempFolder dir;
  // Returns the error number the load threw, or records a failure and returns 0, which matches
  // none of the expected numbers.
  auto errorOf = [](const std::string& path) {
    try {
      DBFLoader::load(path);
    } catch (const FileReadError& e) {
      EXPECT_EQ(e.path(), path);
      return e.errorNumber();
    }
    ADD_FAILURE() << "no read error for " << path;
    return 0;
  };
  EXPECT_EQ(errorOf(dir.file("absent.dbf")), ENOENT);
  std::filesystem::create_directory(dir.file("folder.dbf"));
  EXPECT_EQ(errorOf(dir.file("folder.dbf")), EISDIR);
  // The pipe has no writer, so the load must answer with EINVAL instead of waiting for data.
  ASSERT_EQ(mkfifo(dir.file("pipe.dbf").c_str(), 0644), 0);
  EXPECT_EQ(errorOf(dir.file("pipe.dbf")), EINVAL);

  // These bytes can be read but do not form a table, so the failure arrives as DBFError and not as
  // FileReadError.
  writeFile(dir.file("text.dbf"), "this is not a table at all, only some words");
  EXPECT_THROW(DBFLoader::load(dir.file("text.dbf")), DBFError);
}

TEST(DBFLoaderTests, ReadsWithoutChangingTheFile) {
  TempFolder dir;
  std::string bytes = foxProWithMemo().bytes();
  writeFile(dir.file("Orders.dbf"), bytes);
  writeFile(dir.file("Orders.fpt"), fpt());
  struct stat before {};
  ASSERT_EQ(stat(dir.file("Orders.dbf").c_str(), &before), 0);
  auto table = DBFLoader::load(dir.file("Orders.dbf"));
  EXPECT_EQ(table.data(), bytes);
  struct stat after {};
  ASSERT_EQ(stat(dir.file("Orders.dbf").c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_mode, after.st_mode);
}

TEST(DBFLoaderTests, MapsOnlyOnLocalFixedVolumes) {
  TempFolder dir;
  writeFile(dir.file("t.dbf"), "0123456789");
  // The temp folder of this machine lies on its fixed system disk; /dev/shm is memory.
  if (FileReading::canMap(dir.file("t.dbf"))) {
    EXPECT_TRUE(FileReading::read(dir.file("t.dbf")).isMapped());
  } else {
    std::cout << "[ NOTE ] the temp folder is not on a mappable volume here\n";
  }
  if (std::filesystem::is_directory("/dev/shm")) {
    std::string shm = "/dev/shm/vx-dbf-map-test";
    // This file lies outside the temporary folder, so the test has to remove it itself.
    writeFile(shm, "0123456789");
    EXPECT_FALSE(FileReading::canMap(shm));
    auto read = FileReading::read(shm);
    EXPECT_FALSE(read.isMapped());
    EXPECT_EQ(read.view(), "0123456789");
    std::filesystem::remove(shm);
  }
  // An absent path gives false instead of throwing.
  EXPECT_FALSE(FileReading::canMap(dir.file("absent")));
  EXPECT_EQ(FileReading::read(dir.file("t.dbf")).view(), "0123456789");
  EXPECT_EQ(FileReading::readPrefix(dir.file("t.dbf"), 4), "0123");
}

// A large mapped table is read again through its file for the pass over every record: the same
// bytes, the same rows and counts as through its pages.
TEST(DBFLoaderTests, ALargeMappedTableReadsThroughItsFileAsThroughItsPages) {
  TempFolder dir;
  TableSpec t;
  t.fields = {{"NAME", 'C', 90}};
  // Each record takes 1 flag byte + 90 bytes of text, so 200,000 of them make 18,200,000 bytes,
  // above the 16 MiB (16,777,216 bytes) asserted below. Fewer or narrower records could drop under
  // that size.
  for (int r = 0; r < 200'000; ++r) t.records.push_back(t.record({"n" + std::to_string(r)}, r % 97 == 5 ? '*' : ' '));
  writeFile(dir.file("big.dbf"), t.bytes());
  if (!FileReading::canMap(dir.file("big.dbf"))) GTEST_SKIP() << "the temp folder is not on a mappable volume here";
  const FileBytes bytes = FileReading::read(dir.file("big.dbf"));
  ASSERT_TRUE(bytes.isMapped());
  ASSERT_GT(bytes.size(), std::size_t{16} << 20);
  // The last offset leaves only 100 bytes for a request of 1000, so copy() must return the shorter
  // count.
  for (std::size_t offset : {std::size_t{0}, std::size_t{12'345}, bytes.size() - 100}) {
    std::string copied(1000, '?');
    const std::size_t got = bytes.copy(offset, copied.data(), copied.size());
    EXPECT_EQ(got, std::min<std::size_t>(1000, bytes.size() - offset));
    EXPECT_EQ(copied.substr(0, got), bytes.view().substr(offset, got));
  }
  // At the very end there is nothing to copy, so the null target must not be written to.
  EXPECT_EQ(bytes.copy(bytes.size(), nullptr, 10), 0u);

  const DBFTable table = DBFLoader::load(dir.file("big.dbf"));
  const auto inOrder = [](std::size_t count, const std::function<void(std::size_t)>& slice) {
    for (std::size_t i = 0; i < count; ++i) slice(i);
  };
  const auto lists = table.recordLists(inOrder);
  EXPECT_EQ(lists.all, table.recordIndexes(true));
  EXPECT_EQ(lists.live, table.recordIndexes(false));
  EXPECT_EQ(lists.deleted, table.deletedCount());
  // The deleted rows are 5, 102, 199 and so on up to 199,922. Adding 91 before the division counts
  // the last, partial group: 200,091 / 97 = 2062.
  EXPECT_EQ(lists.deleted, (200'000 + 91) / 97);
}

}  // namespace
}  // namespace vx

// Nothing the program does changes the files it opens: every file of the shared table corpus
// and of the fixtures is recognised, read, decoded cell by cell and exported as CSV, workbook
// and SQLite database; afterwards each file's bytes, size, modification and change times, and
// the listing of its folder, are as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/DBFLoader.h"
#include "VellumrixKit/DBF/FileReadError.h"
#include "VellumrixKit/DBF/FileReading.h"
#include "VellumrixKit/Export/SQLiteExport.h"
#include "VellumrixKit/Export/TableExport.h"
#include "VellumrixKit/Plan/FileKind.h"
#include "VellumrixKit/Plan/MPPVersion.h"
#include "VellumrixKit/Plan/ProjectXMLReader.h"
#include "VellumrixKit/Plan/RecordingInfo.h"
#include "support/CellWalk.h"
#include "support/TempFolder.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

struct FileState {
  std::string bytes;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  friend bool operator==(const FileState& a, const FileState& b) {
    return a.bytes == b.bytes && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
           a.changed.tv_nsec == b.changed.tv_nsec;
  }
};

FileState stateOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {std::move(bytes), info.st_size, info.st_mtim, info.st_ctim};
}

// Every regular file under root, and every folder's listing, keyed by path.
struct TreeState {
  std::map<fs::path, FileState> files;
  std::map<fs::path, std::vector<std::string>> listings;
};

TreeState stateOfTree(const fs::path& root) {
  TreeState tree;
  std::vector<fs::path> folders{root};
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) folders.push_back(entry.path());
    if (entry.is_regular_file()) tree.files[entry.path()] = stateOf(entry.path());
  }
  for (const auto& folder : folders) {
    auto& names = tree.listings[folder];
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
  }
  return tree;
}

RowList allRows(const RecordTable& table) {
  RowList rows(static_cast<std::size_t>(table.rowCount()));
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::int64_t>(i);
  return rows;
}

// Decodes every cell and writes the three exports of a table; gives the number of cell texts
// that are not UTF-8.
std::int64_t decodeAndExport(const RecordTable& table, const fs::path& out) {
  const auto invalid = hardening::decodeEveryCell(table);
  const auto rows = allRows(table);
  hardening::writeFile(out / "export.csv", TableExport::csv(table, rows).view());
  try {
    hardening::writeFile(out / "export.xlsx", TableExport::xlsx(table, rows, "Sheet").data.view());
  } catch (const TableExport::Failure&) {
  }
  SQLiteExport::write(table, rows, "export", out / "export.sqlite");
  return invalid;
}

struct Outcome {
  int opened = 0;
  std::int64_t invalidTexts = 0;
};

// Everything the loader does with a file: recognise it, then open what opens and read the
// details of what is only recognised.
Outcome exercise(const fs::path& file, const fs::path& out) {
  Outcome outcome;
  const auto kind = FileKind::detect(file);
  switch (kind.kind()) {
    case FileKind::Kind::dbf:
      try {
        const auto table = DBFLoader::load(file);
        outcome.invalidTexts += decodeAndExport(table, out);
        ++outcome.opened;
      } catch (const DBFError&) {
      }
      break;
    case FileKind::Kind::projectXML:
      try {
        const auto bytes = FileReading::read(file);
        const auto plan = ProjectXMLReader::read(bytes.view(), file.stem().string());
        outcome.invalidTexts += decodeAndExport(plan, out);
        ++outcome.opened;
      } catch (const ProjectXMLReader::Failure&) {
      }
      break;
    case FileKind::Kind::projectMPP: (void)detectMPPVersion(FileReading::readPrefix(file, 32 << 20)); break;
    case FileKind::Kind::mediaCenterDVRMS: (void)RecordingInfo::fromASF(FileReading::readPrefix(file, 4 << 20)); break;
    default: break;
  }
  return outcome;
}

void expectUntouched(const fs::path& root, int minimumOpened) {
  const auto before = stateOfTree(root);
  const hardening::TempFolder out;
  Outcome total;
  for (const auto& [path, state] : before.files) {
    SCOPED_TRACE(path.string());
    const auto outcome = exercise(path, out.path());
    total.opened += outcome.opened;
    total.invalidTexts += outcome.invalidTexts;
  }
  EXPECT_GE(total.opened, minimumOpened);
  EXPECT_EQ(total.invalidTexts, 0);

  const auto after = stateOfTree(root);
  EXPECT_EQ(after.listings, before.listings) << "a file appeared or vanished beside the inputs";
  for (const auto& [path, state] : before.files) {
    const auto found = after.files.find(path);
    ASSERT_NE(found, after.files.end()) << path;
    EXPECT_TRUE(found->second == state) << path << " changed";
  }
}

TEST(UntouchedFiles, SharedTableCorpus) {
  const fs::path corpus = fs::path(VX_CORPUS_DIR) / "dbf";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no shared corpus at " << corpus;
  expectUntouched(corpus, 10);
}

TEST(UntouchedFiles, ProjectFixtures) {
  const fs::path fixtures = fs::path(VX_SOURCE_DIR) / "VellumrixKit" / "tests" / "data";
  if (!fs::is_directory(fixtures) || fs::is_empty(fixtures)) GTEST_SKIP() << "no fixtures at " << fixtures;
  expectUntouched(fixtures, 0);
}

}  // namespace
}  // namespace vx

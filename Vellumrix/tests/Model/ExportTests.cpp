// Exports of the rows a grid shows, Copy Row and the Gantt chart PDF, on the manual executor
// with fake panels, pasteboard and PDF writer. The real readers check what was written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "TestSupport/Command.h"
#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Model/UserTexts.h"
#include "support/ModelTestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::ModelHarness;
using testing::namesIn;
using testing::peopleTable;
using testing::planXML;
using testing::readFile;
using testing::runCommand;
using testing::shellQuoted;
using testing::TempFolder;
using testing::writeFile;

// The temporary directory pointed at a private folder, so a test sees everything left there.
class PrivateTemp {
 public:
  // path_ is built from folder_, so folder_ has to stay declared before it.
  PrivateTemp() : path_(folder_ / "tmp") {
    fs::create_directory(path_);
    // Copied into a string at once, because the pointer getenv returns may no longer be valid
    // after the setenv below.
    if (const char* old = std::getenv("TMPDIR")) previous_ = old;
    ::setenv("TMPDIR", path_.c_str(), 1);
  }
  // Puts the old value back, or removes the variable if there was none. It runs before folder_ is
  // destroyed, so TMPDIR does not name a folder that is gone.
  ~PrivateTemp() { previous_ ? ::setenv("TMPDIR", previous_->c_str(), 1) : ::unsetenv("TMPDIR"); }
  std::vector<std::string> leftovers() const { return namesIn(path_); }

 private:
  TempFolder folder_;
  fs::path path_;
  std::optional<std::string> previous_;
};

// A table whose cells fail from a given row on, as a disk failing under the writer would.
class FailingTable final : public RecordTable {
 public:
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return 10; }
  CellValue cell(std::int64_t row, std::int64_t) const override {
    // Rows 0 to 4 can be read, so a writer has already begun its output when row 5 throws. An
    // export limited to the first five rows succeeds.
    if (row >= 5) throw std::runtime_error("the disk went away");
    return CellValue::ofText("r" + std::to_string(row));
  }

 private:
  std::vector<ColumnInfo> columns_{{"V", ColumnKind::text, "C 5"}};
};

// For the child process only: a failed or short write ends the process on the spot with status 2.
// _exit skips the exit handlers and destructors that the child copied from the test process.
void say(int pipe, const std::string& line) {
  std::string text = line + "\n";
  if (::write(pipe, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(2);
}

// A process of its own that runs `body`, which tells the test what it did through the pipe it
// is given. Killed, if still running, when it goes.
class ChildProcess {
 public:
  // The pipe is made before the fork so that both processes have it. O_CLOEXEC keeps its ends out
  // of programs started later, which could otherwise hold the write end open and delay the
  // end-of-file nextLine waits for.
  explicit ChildProcess(const std::function<void(int pipe)>& body) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
      ::close(ends[0]);
      // The child is a copy of the whole test runner, so neither a return nor an exception may
      // leave this branch, or a second runner would carry on with the tests. An exception ends it
      // with status 1, a normal return with 0.
      try {
        body(ends[1]);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(ends[1]);
    // The parent has just closed its own copy of the write end. With that open, reading would
    // never see an end-of-file once the child is gone, and nextLine would block.
    from_ = ends[0];
  }
  // A copy would kill and reap the same child and close the same descriptor a second time.
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    kill();
    ::close(from_);
  }

  // What the child said up to its next line end, or up to its end.
  std::string nextLine() {
    // Reads one byte at a time so that nothing after the line end is taken from the next call. It
    // blocks until the child speaks or ends; a child that ends without a word gives an empty
    // string.
    std::string line;
    char c = 0;
    while (::read(from_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // Waiting after the signal makes sure the child is gone before the test looks at its files, and
  // leaves no zombie.
  void kill() {
    // Makes a second call harmless, as when the destructor follows an explicit kill(). It matters
    // because ::kill with -1 would signal every process this user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int from_ = -1;
};

// A table whose export stops at its 50th row, says so and waits: a long export, part-way.
class StallingTable final : public RecordTable {
 public:
  // The pipe is borrowed: the child process owns it and keeps it open until it ends.
  explicit StallingTable(int pipe) : pipe_(pipe) {}
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return 100; }
  CellValue cell(std::int64_t row, std::int64_t) const override {
    if (row == 50) {
      say(pipe_, "under way");
      // pause() returns after a handled signal, hence the loop. The call never returns, so only
      // the kill ends this export.
      for (;;) ::pause();
    }
    return CellValue::ofText("row " + std::to_string(row));
  }

 private:
  int pipe_;
  std::vector<ColumnInfo> columns_{{"V", ColumnKind::text, "C 10"}};
};

// Rows of letters that do not compress, 200 KB in all.
class NoiseTable final : public RecordTable {
 public:
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  std::int64_t rowCount() const override { return 100; }
  CellValue cell(std::int64_t row, std::int64_t) const override {
    // Seeded by the row alone, so a cell gives the same text however often and in whatever order
    // it is read. The 1 added keeps row 0 from starting at zero.
    auto state = static_cast<std::uint32_t>(row) + 1;
    std::string text;
    for (int i = 0; i < 2000; ++i) {
      // A linear congruential generator that relies on unsigned wrap-around at 32 bits. The letter
      // comes from the top 8 bits, because the low bits of such a generator repeat quickly. For
      // row 0 the first state is 1 * 1664525 + 1013904223 = 1015568748; shifted right by 24 that
      // is 60, and 60 % 26 = 8 gives 'i'.
      state = state * 1664525u + 1013904223u;
      text += static_cast<char>('a' + (state >> 24) % 26);
    }
    return CellValue::ofText(text);
  }

 private:
  std::vector<ColumnInfo> columns_{{"V", ColumnKind::memo, "M"}};
};

// Tries it out, since O_TMPFILE depends on the file system as well as the kernel. The file never
// has a name, so closing it is all the tidying needed.
bool makesUnnamedFiles(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// Exports every row of the table in table order. `table` is copied into the job, not moved,
// because its row count is still read further along the same braces.
AppModel::ExportJob jobOf(ExportFormat format, std::shared_ptr<const RecordTable> table, const fs::path& destination) {
  return {format, table, allRowsOf(table->rowCount()), "rows", destination, table->rowCount(), {}};
}

// A table of ten people, opened and selected, its grid showing NAME1, NAME4 and NAME7 after a
// search and a descending sort.
struct Exporting {
  // The order matters: the harness is built with TMPDIR already redirected, and is destroyed
  // before the old value comes back and the folder goes.
  TempFolder folder;
  PrivateTemp temp;
  ModelHarness h;
  std::shared_ptr<OpenedFile> file;

  Exporting() {
    std::vector<std::vector<std::string>> records;
    for (int i = 0; i < 10; ++i) {
      // i % 3 == 1 holds for 1, 4 and 7, so those three are in Oslo and the other seven in Bergen.
      records.push_back({"NAME" + std::to_string(i), i % 3 == 1 ? "Oslo" : "Bergen"});
    }
    writeFile(folder / "people.dbf", testing::dbfBytes({{"NAME", 'C', 10}, {"CITY", 'C', 10}}, records));
    file = h.openOne(folder / "people.dbf");
    h.model->setSelectionID(file->id());
    // Typed in lower case on purpose: the search finds "Oslo" whatever the case. With the
    // descending sort on column 0 the rows become 7, 4, 1, an order that differs from the file's.
    file->grid()->setSearch("oslo");
    file->grid()->setSort(GridSort{0, false});
    // Search and sort are queued work, so without this a test would start with the grid still
    // showing something else.
    h.executor->settle();
  }

  // Goes the whole way, from the panel's answer through the write to the finish, and returns the
  // sentence the user would see, or nothing when the export was saved.
  std::optional<std::string> exportTo(ExportFormat format, const fs::path& destination) {
    h.panels->saveAnswer = destination;
    h.model->exportRows(format);
    h.executor->settle();
    return h.model->problem();
  }
};

TEST(ExportTests, EachFormatHoldsTheShownRowsInTheirOrder) {
  Exporting e;
  // Row numbers are record indexes from 0. The texts expected below all rest on this order, so the
  // test ends here if it is wrong.
  ASSERT_EQ(e.file->grid()->rows(), (RowList{7, 4, 1}));
  fs::path out = e.folder / "out";
  fs::create_directory(out);

  EXPECT_EQ(e.exportTo(ExportFormat::csv, out / "people.csv"), std::nullopt);
  // The panel is offered the table's file name with the format's extension and no folder in front.
  EXPECT_EQ(e.h.panels->requests.back().path, fs::path("people.csv"));
  EXPECT_EQ(e.h.panels->requests.back().type, contentType(ExportFormat::csv));
  // The file starts with the UTF-8 byte order mark, by which Excel recognises the encoding, and
  // its lines end in CR LF.
  EXPECT_EQ(readFile(out / "people.csv"), "\xEF\xBB\xBFNAME,CITY\r\nNAME7,Oslo\r\nNAME4,Oslo\r\nNAME1,Oslo\r\n");

  EXPECT_EQ(e.exportTo(ExportFormat::xlsx, out / "people.xlsx"), std::nullopt);
  // An independent reader opens the workbook, so the writer is not checked against its own idea of
  // the format. The sheet title is the table's file name without its extension.
  auto book = runCommand("/usr/bin/python3 -c " +
                         shellQuoted("import sys, openpyxl\n"
                                     "s = openpyxl.load_workbook(sys.argv[1]).active\n"
                                     "print(s.title, [[c.value for c in r] for r in s.iter_rows()])") +
                         " " + shellQuoted(out / "people.xlsx"));
  EXPECT_EQ(book.status, 0) << book.output;
  EXPECT_EQ(book.output, "people [['NAME', 'CITY'], ['NAME7', 'Oslo'], ['NAME4', 'Oslo'], ['NAME1', 'Oslo']]\n");

  EXPECT_EQ(e.exportTo(ExportFormat::sqlite, out / "people.sqlite"), std::nullopt);
  // rowid follows the order of insertion, so sorting by it shows that the rows were written in the
  // grid's order. The first query shows that `people` is the only thing in the database.
  auto database = runCommand("sqlite3 " + shellQuoted(out / "people.sqlite") + " " +
                             shellQuoted("SELECT name FROM sqlite_master; SELECT * FROM people ORDER BY rowid;"));
  EXPECT_EQ(database.status, 0) << database.output;
  EXPECT_EQ(database.output, "people\nNAME7|Oslo\nNAME4|Oslo\nNAME1|Oslo\n");

  EXPECT_EQ(namesIn(out), (std::vector<std::string>{"people.csv", "people.sqlite", "people.xlsx"}));
  EXPECT_TRUE(e.temp.leftovers().empty());
  EXPECT_EQ(e.h.model->exportNote(), std::nullopt) << "nothing was cut";
}

TEST(ExportTests, TheProposedNameKeepsThePathsBytesAndTheSheetNameIsDecoded) {
  Exporting e;
  // The single byte E9 is é in Latin-1 but not valid UTF-8, so this is a path that cannot be
  // turned into text without loss.
  fs::path latin1 = e.folder / "caf\xE9.dbf";
  writeFile(latin1, peopleTable(2));
  e.h.model->setSelectionID(e.h.openOne(latin1)->id());
  e.exportTo(ExportFormat::xlsx, e.folder / "out.xlsx");
  // The proposed name has to keep the raw byte, or the export would go under another name than the
  // table's.
  EXPECT_EQ(e.h.panels->requests.back().path, fs::path("caf\xE9.xlsx"));
  auto book = runCommand("/usr/bin/python3 -c " +
                         shellQuoted("import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).active.title)") +
                         " " + shellQuoted(e.folder / "out.xlsx"));
  EXPECT_EQ(book.status, 0) << book.output;
  // A sheet name has to be text, so there the undecodable byte becomes U+FFFD, the replacement
  // character.
  EXPECT_EQ(book.output, "caf\uFFFD\n");
}

TEST(ExportTests, ExportingHoldsFromThePanelsAnswerUntilTheFinish) {
  Exporting e;
  e.h.panels->saveAnswer = e.folder / "a.csv";
  // Made after the setup, so it counts only the changes this export causes: one to true and one to
  // false.
  testing::Recorder<AppModel::Property> seen(*e.h.model);
  e.h.model->exportRows(ExportFormat::csv);
  EXPECT_TRUE(e.h.model->exporting());
  // Runs only the write. The finish waits for the main queue, which is why the file exists while
  // the export still counts as running.
  e.h.executor->runBackground();
  EXPECT_TRUE(e.h.model->exporting()) << "written, not yet finished";
  EXPECT_TRUE(fs::exists(e.folder / "a.csv"));
  e.h.executor->runMain();
  EXPECT_FALSE(e.h.model->exporting());
  EXPECT_EQ(seen[AppModel::Property::exporting], 2);
}

TEST(ExportTests, GuardsEndAnExportOrCopySilently) {
  // `arrange` brings the program into a state where the action has nothing to work on, and `act`
  // tries it. No panel, no copy and no sentence may follow.
  struct Case {
    const char* name;
    std::function<void(Exporting&)> arrange;
    std::function<void(AppModel&)> act;
  } cases[] = {
      {"no selection", [](Exporting& e) { e.h.model->setSelectionID(std::nullopt); },
       [](AppModel& m) { m.exportRows(ExportFormat::csv); }},
      {"a loading file",
       [](Exporting& e) {
         // The open is queued and nothing has run it, so the file is still loading when the export
         // is tried.
         auto loading = e.h.model->open(e.folder / "other.dbf", std::nullopt);
         e.h.model->setSelectionID(loading->id());
       },
       [](AppModel& m) { m.exportRows(ExportFormat::xlsx); }},
      {"an information card",
       [](Exporting& e) {
         writeFile(e.folder / "notes.txt", "hi");
         e.h.model->setSelectionID(e.h.openOne(e.folder / "notes.txt")->id());
       },
       [](AppModel& m) { m.exportRows(ExportFormat::csv); }},
      {"a failed file", [](Exporting& e) { e.h.model->setSelectionID(e.h.openOne(e.folder / "missing.dbf")->id()); },
       [](AppModel& m) { m.exportRows(ExportFormat::sqlite); }},
      {"an export running",
       [](Exporting& e) {
         e.h.panels->saveAnswer = e.folder / "first.csv";
         e.h.model->exportRows(ExportFormat::csv);
         // Forgets the panel of the first export, so that any request found later belongs to the
         // second.
         e.h.panels->requests.clear();
       },
       [](AppModel& m) { m.exportRows(ExportFormat::csv); }},
      {"the PDF of a table", [](Exporting&) {}, [](AppModel& m) { m.exportGanttPDF(); }},
      {"Copy Row without a selected record", [](Exporting&) {}, [](AppModel& m) { m.copyRow(); }},
  };
  for (const auto& c : cases) {
    Exporting e;
    c.arrange(e);
    // Compared with the state before rather than with false, since in one case an export is
    // already running and has to stay so.
    bool wasExporting = e.h.model->exporting();
    c.act(*e.h.model);
    EXPECT_TRUE(e.h.panels->requests.empty()) << c.name;
    EXPECT_EQ(e.h.model->exporting(), wasExporting) << c.name;
    EXPECT_EQ(e.h.pasteboard->writes, 0) << c.name;
    // Runs whatever was queued after all, so a sentence that would only arrive later is caught
    // too.
    e.h.executor->settle();
    EXPECT_EQ(e.h.model->problem(), std::nullopt) << c.name;
  }
  // With no answer set, the fake panel acts as cancelled. The panel does open here, unlike in the
  // cases above, but nothing is queued after it.
  Exporting cancelled;
  cancelled.h.model->exportRows(ExportFormat::csv);
  EXPECT_EQ(cancelled.h.panels->requests.size(), 1u);
  EXPECT_FALSE(cancelled.h.model->exporting()) << "a cancelled panel";
  EXPECT_EQ(cancelled.h.executor->pendingBackground(), 0u);
}

TEST(ExportTests, AFailedWriteLeavesTheOldFileAndNothingBesideIt) {
  Exporting e;
  writeFile(e.folder / "keep.csv", "old bytes");
  // The folder does not exist, so the write fails at its start. The sentence names the file alone,
  // not the path.
  EXPECT_EQ(e.exportTo(ExportFormat::csv, e.folder / "missing" / "x.csv"),
            "The export couldn’t be saved: The file “x.csv” couldn’t be saved: No such file or directory.");
  EXPECT_FALSE(e.h.model->exporting());

  auto failing = std::make_shared<FailingTable>();
  for (ExportFormat format : allExportFormats) {
    // All formats aim at the same existing file: the format comes from the job, not from the
    // extension, and each attempt has to leave the old bytes.
    AppModel::ExportJob job{format, failing, allRowsOf(10), "x", e.folder / "keep.csv", 10, {}};
    auto result = AppModel::writeExport(job);
    // The result holds the bare text of the exception. The words "The export couldn’t be saved:"
    // are put before it only when the model finishes the export.
    EXPECT_EQ(result.failure, "the disk went away") << rawValue(format);
    EXPECT_EQ(result.cutCells, 0);
  }
  EXPECT_EQ(readFile(e.folder / "keep.csv"), "old bytes");
  EXPECT_EQ(namesIn(e.folder.path()), (std::vector<std::string>{"keep.csv", "people.dbf"}));
  EXPECT_TRUE(e.temp.leftovers().empty());
}

TEST(ExportTests, AnExportKilledPartWayLeavesOnlyTheFinishedFilesOnceTheNextIsWritten) {
  struct Case {
    const char* name;
    // Runs in the child. It has to say "under way" once something is written and then never
    // return, so that the kill finds it part-way.
    std::function<void(const fs::path& target, int pipe)> write;
    bool leavesNothingAtOnce;  // where the file system makes unnamed files
  } cases[] = {
      {"an SQLite export, whose library writes to a named file",
       [](const fs::path& target, int pipe) {
         // The word comes from the table itself, when the export asks for row 50 of 100.
         AppModel::writeExport(jobOf(ExportFormat::sqlite, std::make_shared<StallingTable>(pipe), target));
       },
       false},
      {"a file written in pieces",
       [](const fs::path& target, int pipe) {
         AtomicFile file(target);
         // One MiB is handed over before the word is given, so there is unfinished output for the
         // kill to interrupt.
         file.write(std::string(1 << 20, 'x'));
         say(pipe, "under way");
         for (;;) ::pause();
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path target = folder / "rows.out";
    writeFile(target, "the old bytes");
    // Capturing by reference works across the fork, because the child has its own copy of this
    // stack frame.
    ChildProcess child([&](int pipe) { c.write(target, pipe); });
    ASSERT_EQ(child.nextLine(), "under way");
    // SIGKILL cannot be caught, so no destructor or clean-up of the child runs, as in a crash or a
    // power cut.
    child.kill();
    EXPECT_EQ(readFile(target), "the old bytes");
    // An unnamed file vanishes with the process that held it. For a named one, something may lie
    // beside the target until the next export, so nothing is checked yet.
    if (c.leavesNothingAtOnce && makesUnnamedFiles(folder.path())) {
      EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"rows.out"});
    }

    // Only rows 0 to 4 are asked for, so the table does not reach its failing row. This export
    // goes to the same folder, and the names checked next show that it also clears what the killed
    // one left.
    auto next = AppModel::writeExport(
        {ExportFormat::csv, std::make_shared<FailingTable>(), allRowsOf(5), "rows", folder / "next.csv", 5, {}});
    EXPECT_EQ(next.failure, std::nullopt);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"next.csv", "rows.out"}));
    EXPECT_EQ(readFile(target), "the old bytes");
  }
}

// The disk is a file system of 16 KiB mounted in a process of its own, so the mount goes with it.
TEST(ExportTests, AFullDiskIsToldAsTheFileThatCouldNotBeSavedInEveryFormat) {
  TempFolder folder;
  ChildProcess child([&](int pipe) {
    // The child gets a mount namespace of its own. Making every mount in it private first keeps
    // the small disk from spreading back to the parent's namespace. All this needs privileges, so
    // a refusal is passed on as a reason to skip.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("vellumrix-test", folder.path().c_str(), "tmpfs", 0, "size=16k") != 0) {
      return say(pipe, std::string("skip: ") + std::strerror(errno));
    }
    // Letters drawn evenly from 26 carry about 4.7 bits each, so even well compressed the 200,000
    // of them need some 117 KB. That overflows 16 KiB in the zipped XLSX as well as in the plain
    // formats.
    auto table = std::make_shared<NoiseTable>();
    for (ExportFormat format : allExportFormats) {
      auto result = AppModel::writeExport(jobOf(format, table, folder / ("full." + std::string(rawValue(format)))));
      // Results travel as text because an expectation that failed inside the child would not reach
      // the test runner in the parent.
      say(pipe, result.failure.value_or("saved"));
      std::string names;
      for (const auto& name : namesIn(folder.path())) names += name + " ";
      say(pipe, "left: " + names);
    }
  });
  // The first line is either the reason to skip or already the first format's failure, so it is
  // read once here and used in the first round of the loop.
  std::string line = child.nextLine();
  if (line.starts_with("skip")) GTEST_SKIP() << "no small file system could be mounted (" << line << ")";
  for (ExportFormat format : allExportFormats) {
    SCOPED_TRACE(rawValue(format));
    EXPECT_EQ(line,
              "The file “full." + std::string(rawValue(format)) + "” couldn’t be saved: No space left on device.");
    EXPECT_EQ(child.nextLine(), "left: ");
    // The child says two lines for each format in the same order as this loop. After the last
    // format this reads the end of the pipe and gets an empty string.
    line = child.nextLine();
  }
}

// The table's file emptied by another program: a sort ends leaving the rows shown, the document
// says the file changed, and no export saves rows that are no longer the file.
TEST(ExportTests, ATableWhoseFileChangedSortsAndExportsNothing) {
  Exporting e;
  auto doc = e.file->tableDocument();
  // Shortened in place, so it is the same file the open table is reading that loses its contents.
  ASSERT_EQ(::truncate((e.folder / "people.dbf").c_str(), 0), 0);
  // Ascending order would give 1, 4, 7. The rows staying at 7, 4, 1 shows that the sort gave up
  // and did not half apply.
  e.file->grid()->setSort(GridSort{0, true});
  e.h.executor->settle();
  EXPECT_EQ(e.file->grid()->rows(), (RowList{7, 4, 1}));
  EXPECT_FALSE(e.file->grid()->working());
  EXPECT_TRUE(doc->changedOnDisk());

  for (ExportFormat format : allExportFormats) {
    const fs::path target = e.folder / ("people." + std::string(rawValue(format)));
    // The sentence names the table's file, which could not be read, and not the file being saved.
    EXPECT_EQ(e.exportTo(format, target),
              "The export couldn’t be saved: The file “people.dbf” couldn’t be read: it changed on disk while "
              "Vellumrix was reading it.")
        << rawValue(format);
  }
  EXPECT_EQ(namesIn(e.folder.path()), (std::vector<std::string>{"people.dbf"}));
  EXPECT_TRUE(e.temp.leftovers().empty());
}

TEST(ExportTests, AFailureWhileTheQuitWaitsIsToldInAnAlertOfItsOwn) {
  Exporting e;
  // Has the same name as the export's target but lies one folder up. It must stay untouched when
  // the target's own folder is gone.
  writeFile(e.folder / "people.csv", "old bytes");
  fs::create_directory(e.folder / "going");
  e.h.panels->saveAnswer = e.folder / "going" / "people.csv";
  e.h.model->exportRows(ExportFormat::csv);
  e.h.model->beginQuitting();  // the windows close; the folder goes before the writer gets there
  // The write is still queued at this point, so it meets a missing folder although the folder was
  // there when the panel answered.
  fs::remove(e.folder / "going");
  e.h.executor->settle();
  const std::string problem =
      "The export couldn’t be saved: The file “people.csv” couldn’t be saved: No such file or directory.";
  EXPECT_EQ(e.h.panels->alerts, (std::vector<FakeFilePanels::Alert>{{"Something went wrong", problem}}));
  // Quitting also asks the questions to the model to stop, through the same call.
  EXPECT_TRUE(e.h.model->questionStop().stop_requested());
  EXPECT_EQ(readFile(e.folder / "people.csv"), "old bytes");

  // While the program runs, the main window shows it instead; a success during the quit says nothing.
  Exporting running;
  // The same kind of failure before the quit gives no alert, which shows that the quit makes the
  // difference.
  running.exportTo(ExportFormat::csv, running.folder / "missing" / "x.csv");
  EXPECT_TRUE(running.h.panels->alerts.empty());
  running.h.model->beginQuitting();
  running.exportTo(ExportFormat::csv, running.folder / "x.csv");
  EXPECT_TRUE(running.h.panels->alerts.empty());
}

TEST(ExportTests, ASavePanelStartsWhereTheLastSaveWentElseBesideTheFile) {
  Exporting e;
  fs::create_directory(e.folder / "sub");
  writeFile(e.folder / "sub" / "Budget.xml", planXML(2));
  const auto plan = e.h.openOne(e.folder / "sub" / "Budget.xml");
  fs::create_directory(e.folder / "out");
  // Looks at the latest request, so it has to be called right after the export it is about.
  const auto startedIn = [&] { return e.h.panels->requests.back().directory; };

  e.h.model->exportRows(ExportFormat::csv);  // cancelled: nothing remembered
  EXPECT_EQ(startedIn(), e.folder.path());
  EXPECT_EQ(e.h.panels->requests.back().path, fs::path("people.csv"));
  e.h.model->setSelectionID(plan->id());
  e.h.model->exportGanttPDF();
  // The cancelled panel before left no folder to remember, so the plan's own folder is used, not
  // that of people.dbf.
  EXPECT_EQ(startedIn(), e.folder / "sub");

  // The remembered folder is shared by the PDF and the row exports: the PDF saved here decides
  // where the XLSX panel starts.
  e.h.panels->saveAnswer = e.folder / "out" / "Budget.pdf";
  e.h.model->exportGanttPDF();
  e.h.model->setSelectionID(e.file->id());
  e.exportTo(ExportFormat::xlsx, e.folder / "out" / "people.xlsx");
  EXPECT_EQ(e.h.panels->requests.back().directory, e.folder / "out") << "where the PDF went";
  // The last panel is cancelled, and still starts in the folder of the last save.
  e.h.panels->saveAnswer = std::nullopt;
  e.h.model->setSelectionID(plan->id());
  e.h.model->exportGanttPDF();
  EXPECT_EQ(startedIn(), e.folder / "out");
  EXPECT_EQ(e.h.panels->requests.back().path, fs::path("Budget.pdf"));
}

TEST(ExportTests, ANewFileGetsTheUmaskAndAReplacedOneKeepsItsMode) {
  Exporting e;
  // The umask belongs to the whole process, so it is set to a known value and put back below. A
  // new file asks for 0666, and 0666 without 022 is 0644.
  mode_t previous = ::umask(022);
  e.exportTo(ExportFormat::csv, e.folder / "new.csv");
  writeFile(e.folder / "old.csv", "x");
  // 0640 differs from what the umask would give, so a replaced file that got a new file's mode
  // would be noticed.
  fs::permissions(e.folder / "old.csv", fs::perms(0640));
  e.exportTo(ExportFormat::csv, e.folder / "old.csv");
  ::umask(previous);
  struct stat status {};
  ::stat((e.folder / "new.csv").c_str(), &status);
  // 07777 keeps the permission bits and drops the file type, which st_mode holds as well.
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  ::stat((e.folder / "old.csv").c_str(), &status);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(ExportTests, AWriteProtectedFileIsNotReplacedInAnyFormat) {
  // A protected file in a writable folder: renaming over it would succeed, so the check is ours.
  // Its owner may not write it whether or not it is the superuser who runs the export.
  Exporting e;
  for (ExportFormat format : allExportFormats) {
    SCOPED_TRACE(rawValue(format));
    fs::path target = e.folder / ("kept." + std::string(rawValue(format)));
    writeFile(target, "the user's own bytes");
    // Nobody has write permission, the owner included, and the mode has to be the same after the
    // refused export.
    fs::permissions(target, fs::perms(0444));
    EXPECT_EQ(e.exportTo(format, target), "The export couldn’t be saved: You don’t have permission to replace “" +
                                              target.filename().string() + "”.");
    // Cleared so that the sentence found for the next format is one of its own.
    e.h.model->setProblem(std::nullopt);
    EXPECT_EQ(readFile(target), "the user's own bytes");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0444));
  }
  EXPECT_EQ(namesIn(e.folder.path()), (std::vector<std::string>{"kept.csv", "kept.sqlite", "kept.xlsx", "people.dbf"}));
  EXPECT_TRUE(e.temp.leftovers().empty());
}

TEST(ExportTests, WhatHappensAfterTheStartOrDuringThePanelNeverMixesRowsAndTables) {
  std::string expected = "\xEF\xBB\xBFNAME,CITY\r\nNAME7,Oslo\r\nNAME4,Oslo\r\nNAME1,Oslo\r\n";
  {
    Exporting e;  // the search changes and the file closes after the start
    e.h.panels->saveAnswer = e.folder / "a.csv";
    e.h.model->exportRows(ExportFormat::csv);
    // The write is still queued here. The job already holds its table and rows, so neither the
    // emptied search nor the closed file changes what is saved.
    e.file->grid()->setSearch("");
    e.h.model->close(e.file);
    e.h.executor->settle();
    EXPECT_EQ(readFile(e.folder / "a.csv"), expected);
  }
  {
    Exporting e;  // a reload with another code page lands while the panel is open
    e.h.panels->saveAnswer = e.folder / "b.csv";
    auto before = e.file->tableDocument();
    // Runs while the panel is open, inside exportRows: the reload is carried through and the file
    // has a new document and grid before the destination is known.
    e.h.panels->whileOpen = [&] {
      e.h.model->reload(e.file, 437);
      e.h.executor->settle();
    };
    e.h.model->exportRows(ExportFormat::csv);
    e.h.panels->whileOpen = nullptr;
    e.h.executor->settle();
    ASSERT_NE(e.file->tableDocument(), before) << "the reload landed";
    // The new grid shows all ten records, so an export that took the grid after the panel would
    // have written ten rows and not three.
    EXPECT_EQ(e.file->grid()->rows().size(), 10u);
    EXPECT_EQ(readFile(e.folder / "b.csv"), expected) << "the grid taken before the panel";
  }
}

TEST(ExportTests, NotesSayWhatExcelHadToCut) {
  // A sheet has 1,048,576 rows and the column names take the first, which leaves 1,048,575 for
  // records. So 1,048,575 gives no note and one more does.
  std::string rows =
      "Excel sheets hold at most 1,048,575 rows, so the rest were left out. CSV and SQLite exports keep "
      "every row.";
  std::string cut =
      "3 long texts (memo fields) were cut to Excel’s limit of 32,767 characters a cell. CSV and SQLite "
      "exports keep them whole.";
  // With both limits hit, the note about rows comes first, then a blank line, then the note about
  // texts.
  std::string both = rows;
  both.append("\n\n").append(cut);
  struct Case {
    ExportFormat format;
    std::int64_t shown;
    std::int64_t cutCells;
    std::optional<std::string> note;
  } cases[] = {
      {ExportFormat::xlsx, 1'048'575, 0, std::nullopt},
      {ExportFormat::xlsx, 1'048'576, 0, rows},
      {ExportFormat::xlsx, 10, 3, cut},
      {ExportFormat::xlsx, 2'000'000, 3, both},
      {ExportFormat::csv, 2'000'000, 0, std::nullopt},
      {ExportFormat::sqlite, 2'000'000, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    ModelHarness h;
    // Calls the finish directly with made-up counts, so no table of a million rows is needed. The
    // result is given as the failure, here none, and the number of cut cells.
    h.model->finishExport(c.format, c.shown, {std::nullopt, c.cutCells});
    EXPECT_EQ(h.model->exportNote(), c.note) << c.shown;
    EXPECT_EQ(h.model->problem(), std::nullopt);
  }
  ModelHarness h;
  h.model->setExportNote("shown before");
  h.model->finishExport(ExportFormat::csv, 5, {});
  EXPECT_EQ(h.model->exportNote(), "shown before") << "a quiet export leaves a note alone";
  h.model->finishExport(ExportFormat::xlsx, 2'000'000, {"SQLite: disk I/O error", 0});
  EXPECT_EQ(h.model->problem(), "The export couldn’t be saved: SQLite: disk I/O error");
  EXPECT_EQ(h.model->exportNote(), "shown before") << "a failure sets only the problem";
}

TEST(ExportTests, CopyRowPutsTheColumnNamesAndTheRecordOnThePasteboard) {
  Exporting e;
  // The selection is a record index, not a place in the view: record 4 is NAME4, although it is
  // shown second.
  e.file->grid()->setSelection(4);
  e.h.model->copyRow();
  EXPECT_EQ(e.h.pasteboard->text, "NAME\tCITY\nNAME4\tOslo");

  // A null cell becomes empty text but keeps its tab, so the columns still line up when pasted.
  MemoryTable people({{"NAME", ColumnKind::text, ""}, {"CITY", ColumnKind::text, ""}},
                     {{CellValue::ofText("Ada"), CellValue::null()}});
  EXPECT_EQ(AppModel::copiedRowText(people, 0), "NAME\tCITY\nAda\t");
  // A cell holding a tab or a line break would fall apart when pasted, so it is put in quotes and
  // its own quotes are doubled: said "hi" turns into said ""hi"".
  MemoryTable memo({{"ID", ColumnKind::integer, ""}, {"NOTE", ColumnKind::memo, ""}},
                   {{CellValue::ofInteger(7), CellValue::ofText("a\tb\nsaid \"hi\"")}});
  EXPECT_EQ(AppModel::copiedRowText(memo, 0), "ID\tNOTE\n7\t\"a\tb\nsaid \"\"hi\"\"\"");
  MemoryTable quoted({{"Q", ColumnKind::text, ""}}, {{CellValue::ofText("say \"x\"")}});
  EXPECT_EQ(AppModel::copiedRowText(quoted, 0), "Q\nsay \"x\"") << "a quote alone stays as it is";

  writeFile(e.folder / "plan.xml", planXML(3));
  auto plan = e.h.openOne(e.folder / "plan.xml");
  e.h.model->setSelectionID(plan->id());
  // Record 1 is the second task, hence the line that starts with 2 further down.
  plan->grid()->setSelection(1);
  e.h.model->copyRow();
  std::string titles;
  for (const auto& title : planColumnTitles()) titles.append(titles.empty() ? "" : "\t").append(title);
  ASSERT_TRUE(e.h.pasteboard->text.has_value());
  EXPECT_EQ(e.h.pasteboard->text->substr(0, e.h.pasteboard->text->find('\n')), titles);
  EXPECT_TRUE(e.h.pasteboard->text->find("\n2\t") != std::string::npos) << *e.h.pasteboard->text;
}

TEST(ExportTests, TheGanttPDFGetsTheWholePlanInPlanOrder) {
  Exporting e;
  writeFile(e.folder / "Budget.xml", planXML(5));
  auto file = e.h.openOne(e.folder / "Budget.xml");
  e.h.model->setSelectionID(file->id());
  file->grid()->setSearch("Task");
  file->grid()->setSort(GridSort{2, false});
  // Column 0 holds the task number, and at least 3 leaves tasks 3, 4 and 5. Shown in descending
  // order, they are records 4, 3 and 2. The PDF still has to get all five tasks in ascending
  // order.
  file->grid()->setFilter(
      RecordFilter{{RecordFilter::Condition{0, RecordFilter::Op::atLeast, "3", std::nullopt}}, true});
  e.h.executor->settle();
  ASSERT_EQ(file->grid()->rows(), (RowList{4, 3, 2}));

  e.h.model->exportGanttPDF();
  EXPECT_TRUE(e.h.pdfWriter->calls.empty()) << "cancelled";
  EXPECT_EQ(e.h.panels->requests.back().path, fs::path("Budget.pdf"));
  EXPECT_EQ(e.h.panels->requests.back().type, pdfContentType());

  e.h.panels->saveAnswer = e.folder / "Budget.pdf";
  e.h.panels->whileOpen = [&] { e.h.model->setSelectionID(std::nullopt); };  // the plan taken before stays
  e.h.model->exportGanttPDF();
  ASSERT_EQ(e.h.pdfWriter->calls.size(), 1u);
  EXPECT_EQ(e.h.pdfWriter->calls[0].taskIDs, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(e.h.pdfWriter->calls[0].file, e.folder / "Budget.pdf");
  EXPECT_EQ(e.h.model->problem(), std::nullopt);
  // Otherwise the next panel would clear the selection again, and the exports below need it.
  e.h.panels->whileOpen = nullptr;

  e.h.model->setSelectionID(file->id());
  // The writer reports failure only as false, with no reason, so the sentence for a PDF gives
  // none.
  e.h.pdfWriter->result = false;
  e.h.panels->saveAnswer = e.folder / "x.csv";
  // Not settled on purpose: the row export has to be still running when the PDF is asked for.
  e.h.model->exportRows(ExportFormat::csv);  // an export running neither stops nor is stopped by the PDF
  ASSERT_TRUE(e.h.model->exporting());
  e.h.panels->saveAnswer = e.folder / "Budget.pdf";
  e.h.model->exportGanttPDF();
  EXPECT_EQ(e.h.pdfWriter->calls.size(), 2u);
  EXPECT_EQ(e.h.model->problem(), "The PDF couldn’t be saved.");
  EXPECT_TRUE(e.h.model->exporting());
}

}  // namespace
}  // namespace vx

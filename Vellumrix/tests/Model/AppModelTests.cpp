// The model with real files in a temporary folder: opening files and folders, the listing,
// selection, reloads, documents and their switches, and what settings and availability do to
// open tables.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/UserTexts.h"
#include "VellumrixKit/DBF/FileReadError.h"
#include "support/ModelTestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::ModelHarness;
using testing::peopleTable;
using testing::planXML;
using testing::Recorder;
using testing::TableSpec;
using testing::TempFolder;
using testing::writeFile;
using namespace std::chrono_literals;

// The replace swaps eight zero bytes for eight others, so the length stays 1024, the size the card
// for old.mpp must report further down. The literal is passed without a length and so must contain
// no zero byte.
std::string compoundFile() {
  std::string bytes(1024, '\0');
  bytes.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  return bytes;
}

// Keeps the order of the paths but drops their folders, so two files of the same name in different
// folders compare equal here.
std::vector<std::string> namesOf(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const auto& p : paths) names.push_back(p.filename().string());
  return names;
}

// Nearly every file here holds bytes the listing would accept or a name it would accept, so what
// is left out shows which rule excluded it: hidden, a directory, a companion's extension, an
// unlisted format, a link or a pipe.
TEST(AppModelTests, AFolderListsItsRecognisedFilesInFileManagerOrder) {
  TempFolder folder;
  // Created out of order on purpose. The four visible names differ in case and in digit count, so
  // neither creation order nor plain byte order gives the expected result.
  for (const char* name : {"b.dbf", "a10.dbf", "A1.dbf", "a9.dbf", ".x.dbf"}) writeFile(folder / name, peopleTable(2));
  fs::create_directory(folder / "sub.dbf");
  writeFile(folder / "DATA.DBT", std::string(512, '\0'));
  writeFile(folder / "old.cdx", peopleTable(1));  // a table's bytes under a companion's name
  writeFile(folder / "notes.txt", "hello\n");
  writeFile(folder / "sheet.xls", compoundFile());
  writeFile(folder / "plan.xml", planXML(1));
  // The link's target is itself a listed table, so its absence from the result shows that links
  // are skipped, not that the target was unsuitable.
  fs::create_symlink(folder / "b.dbf", folder / "link.dbf");
  // Opening a pipe for reading normally waits until someone writes to it. A listing that looked
  // inside by name alone would hang here rather than fail.
  ASSERT_EQ(::mkfifo((folder / "fifo.dbf").c_str(), 0600), 0);

  // Digits compare as numbers and case does not separate names: A1, a9, a10. Byte order would give
  // A1, a10, a9 instead.
  EXPECT_EQ(namesOf(listRecognisedFiles(folder.path()).files),
            (std::vector<std::string>{"A1.dbf", "a9.dbf", "a10.dbf", "b.dbf", "plan.xml"}));
  // Neither a missing path nor a plain file makes the listing throw; both come back as an empty
  // list.
  EXPECT_TRUE(listRecognisedFiles(folder / "missing").files.empty());
  EXPECT_TRUE(listRecognisedFiles(folder / "b.dbf").files.empty()) << "a file is not a folder";
}

// Drives the executor by hand to see the state between the two steps: one background turn lists
// the folder, one main turn adds the files, and their contents are still unread at that point.
TEST(AppModelTests, OpeningAFolderOpensEachFileWithItAndSelectsTheLast) {
  TempFolder folder;
  for (const char* name : {"b.dbf", "a.dbf"}) writeFile(folder / name, peopleTable(2));
  ModelHarness h;
  // Attached before the open, so the counts checked below cover the whole operation.
  Recorder<AppModel::Property> seen(*h.model);
  h.model->open({folder.path()});
  EXPECT_TRUE(h.model->scanning());
  h.executor->runBackground();  // the listing
  h.executor->runMain();        // its files open
  EXPECT_FALSE(h.model->scanning());
  ASSERT_EQ(h.model->files().size(), 2u);
  EXPECT_EQ(h.model->selectedFile(), h.model->files()[1]) << "selected while it still loads";
  EXPECT_TRUE(h.model->files()[1]->isLoading());
  h.executor->settle();
  // After settling, both files carry the folder they came from and have turned from loading into
  // tables.
  for (const auto& file : h.model->files()) {
    EXPECT_EQ(file->folder(), folder.path());
    EXPECT_NE(file->tableDocument(), nullptr);
  }
  EXPECT_EQ(h.model->files()[1]->url().filename(), "b.dbf");
  // One notification for each of the two files added, and two for scanning: once when it turns on
  // and once when it turns off.
  EXPECT_EQ(seen[AppModel::Property::files], 2);
  EXPECT_EQ(seen[AppModel::Property::scanning], 2);

  // Moves the selection to a.dbf first, so that the second open has something to change. Opening
  // the folder again must find both files already open, add none, and still select the last one.
  h.model->setSelectionID(h.model->files()[0]->id());
  h.open({folder.path()});
  EXPECT_EQ(h.model->files().size(), 2u) << "nothing read again";
  EXPECT_EQ(h.model->selectedFile()->url().filename(), "b.dbf");
}

TEST(AppModelTests, TheProblemComesOnlyWhenEveryPathWasAFolderListingNothing) {
  TempFolder companions, empty, files;
  writeFile(companions / "DATA.DBT", "x");
  writeFile(companions / "DATA.CDX", "x");
  writeFile(files / "t.dbf", peopleTable(1));
  const std::string none = "There are no files Vellumrix recognises in that folder.";
  // Covers the edges of the rule: an empty request is no problem, one or several folders with
  // nothing to list are, and a single file among the paths is enough to suppress the message,
  // whether or not that file exists.
  struct Case {
    std::vector<fs::path> urls;
    bool problem;
  } cases[] = {
      {{}, false},
      {{companions.path()}, true},
      {{empty.path(), companions.path()}, true},
      {{companions.path(), files / "t.dbf"}, false},
      {{files / "missing.dbf"}, false},  // a path that does not exist counts as a file
  };
  for (const auto& c : cases) {
    // A new model for each case, so a problem set by one case can't show up in the next.
    ModelHarness h;
    h.open(c.urls);
    EXPECT_EQ(h.model->problem(), c.problem ? std::optional<std::string>(none) : std::nullopt) << c.urls.size();
    // A request that ends in a problem opens nothing, so there is nothing to select either.
    if (c.problem) {
      EXPECT_EQ(h.model->selectionID(), std::nullopt);
    }
  }
}

// Files of a folder that may not be read (another owner's, mode 600, or a folder that may be
// listed but not entered) are no unknown format: the user is told why. Running as root, the
// refusal comes from the reader.
TEST(AppModelTests, AFolderWhoseFilesCannotBeReadSaysWhy) {
  TempFolder folder;
  for (const char* name : {"locked", "plain"}) fs::create_directory(folder / name);
  writeFile(folder / "locked" / "t.dbf", peopleTable(1));
  writeFile(folder / "locked" / "u.xml", planXML(1));
  writeFile(folder / "locked" / "notes.txt", "hello\n");
  writeFile(folder / "plain" / "notes.txt", "hello\n");
  writeFile(folder / "readable.dbf", peopleTable(1));
  FileReader reader = FileReader::system();
  // Refuses by the parent folder's name and lets .txt files through. In “locked” the notes file
  // can therefore be read and is simply no table, while the other two fail; the refusals must
  // still decide the message.
  auto refuse = [](const fs::path& p) {
    if (p.parent_path().filename() == "locked" && p.extension() != ".txt") throw FileReadError(EACCES, p);
  };
  // The capture copies the original function before the member is overwritten; calling reader.read
  // from inside would call this lambda again. The comma runs refuse first, so its exception comes
  // before any real read.
  reader.read = [refuse, read = reader.read](const fs::path& p) { return refuse(p), read(p); };
  reader.readPrefix = [refuse, read = reader.readPrefix](const fs::path& p, std::size_t limit) {
    return refuse(p), read(p, limit);
  };
  const std::string refused = "Vellumrix couldn’t read the files in “locked”: Permission denied.";
  const std::string none = "There are no files Vellumrix recognises in that folder.";
  // A path ending in a separator has an empty filename(), yet the message must still name
  // “locked”. A refused folder outranks one that merely holds nothing recognised, and a readable
  // file among the paths removes the problem altogether.
  struct Case {
    std::vector<fs::path> urls;
    std::optional<std::string> problem;
  } cases[] = {
      {{folder / "locked"}, refused},
      {{folder / "locked" / ""}, refused},  // as a shell completes it
      {{folder / "plain"}, none},
      {{folder / "plain", folder / "locked"}, refused},
      {{folder / "locked", folder / "readable.dbf"}, std::nullopt},
  };
  for (const auto& c : cases) {
    ModelHarness h(reader);
    h.open(c.urls);
    EXPECT_EQ(h.model->problem(), c.problem) << c.urls.front();
  }
  // The listing reports the reason as an errno value beside the file list. It stays empty when the
  // files could be read and were merely of no known format, which is what separates the two
  // messages above.
  EXPECT_EQ(listRecognisedFiles(folder / "missing").unreadable, ENOENT) << "a folder that cannot be listed";
  EXPECT_EQ(listRecognisedFiles(folder / "plain").unreadable, std::nullopt) << "a file that is no table was read";
}

// A stalled mount answers nothing, not even whether a path is a folder: neither that question
// nor any read of what the user gave may wait on the main thread.
TEST(AppModelTests, NoPathIsAskedOrReadOnTheMainThread) {
  TempFolder folder;
  writeFile(folder / "t.dbf", peopleTable(2));
  fs::create_directory(folder / "many");
  writeFile(folder / "many" / "a.dbf", peopleTable(1));
  writeFile(folder / "many" / "b.xml", planXML(1));
  bool inBackground = false;
  std::vector<fs::path> asked;
  std::vector<fs::path> onMain;
  // Relies on the flag being true exactly while runBackground is executing, so anything noted
  // counts as main-thread access.
  auto note = [&](const fs::path& p) {
    if (!inBackground) onMain.push_back(p);
  };
  FileReader reader = FileReader::system();
  // Records the question, checks the thread, then asks the real function, in that order. The list
  // of questions is kept in full, whichever side asks, so that its order and number can be checked
  // too.
  reader.isFolder = [&, ask = reader.isFolder](const fs::path& p) { return asked.push_back(p), note(p), ask(p); };
  reader.read = [&, read = reader.read](const fs::path& p) { return note(p), read(p); };
  reader.readPrefix = [&, read = reader.readPrefix](const fs::path& p, std::size_t limit) {
    return note(p), read(p, limit);
  };
  ModelHarness h(reader);
  h.model->open({folder / "t.dbf", folder / "many"});
  // Straight after the call the model is scanning but has no files: it doesn't yet know whether
  // either path is a folder.
  EXPECT_TRUE(h.model->scanning());
  EXPECT_TRUE(h.model->files().empty());
  // Alternates the two queues until both are empty, since each side can queue work for the other.
  // The flag is raised just for the background half.
  while (h.executor->pendingMain() + h.executor->pendingBackground() > 0) {
    h.executor->runMain();
    inBackground = true;
    h.executor->runBackground();
    inBackground = false;
  }
  // Any time limit left running would fire now and put a path in the list as a file, which the
  // count of three below would reveal.
  h.executor->advance(1h);  // the limits pass with nothing left to give up

  // Each path given is asked about once, in the order given. The two files found inside “many” are
  // not asked about again.
  EXPECT_EQ(asked, (std::vector<fs::path>{folder / "t.dbf", folder / "many"}));
  EXPECT_EQ(onMain, std::vector<fs::path>{});
  ASSERT_EQ(h.model->files().size(), 3u);
  // The folder's files take the folder's place in the order given: t.dbf first, then what “many”
  // contains.
  EXPECT_EQ(namesOf({h.model->files()[0]->url(), h.model->files()[1]->url(), h.model->files()[2]->url()}),
            (std::vector<std::string>{"t.dbf", "a.dbf", "b.xml"}));
  EXPECT_EQ(h.model->files()[1]->folder(), folder / "many");
  EXPECT_NE(h.model->files()[2]->planDocument(), nullptr);
  EXPECT_EQ(h.model->selectedFile(), h.model->files()[2]);
  EXPECT_FALSE(h.model->scanning());
  EXPECT_EQ(h.model->problem(), std::nullopt);
}

// A folder on a mount that answers only after the path was taken for a file: its files replace
// the stand-in, which the user may also have closed meanwhile.
TEST(AppModelTests, APathGivenUpOnThatProvesAFolderGivesWayToItsFiles) {
  TempFolder folder;
  fs::create_directory(folder / "slow");
  writeFile(folder / "slow" / "a.dbf", peopleTable(1));
  writeFile(folder / "t.dbf", peopleTable(1));
  for (bool closedMeanwhile : {false, true}) {
    // The reader must exist before the harness that takes it, yet its callback needs that harness.
    // The pointer is filled in before the open, and so before the callback can run.
    ModelHarness* harness = nullptr;
    int stalls = 1;
    FileReader reader = FileReader::system();
    reader.isFolder = [&, ask = reader.isFolder](const fs::path& p) {
      // The counter drops for the slow path alone. The first question finds 1 and stalls; a second
      // would find 0 and go straight to the real answer.
      if (p == folder / "slow" && stalls-- > 0) {
        harness->executor->advance(1h);  // the mount keeps silent past the limit
        // Once the limit has passed the path is listed as a file that is still loading, ahead of
        // the real answer.
        auto standIn = harness->model->files().at(0);
        EXPECT_EQ(standIn->url(), p);
        EXPECT_TRUE(standIn->isLoading());
        if (closedMeanwhile) harness->model->close(standIn);
      }
      return ask(p);
    };
    ModelHarness h(reader);
    harness = &h;
    h.model->open({folder / "slow", folder / "t.dbf"});
    h.executor->settle();
    std::vector<std::string> expected = {"t.dbf"};
    if (!closedMeanwhile) expected.push_back("a.dbf");
    std::vector<fs::path> urls;
    for (const auto& file : h.model->files()) urls.push_back(file->url());
    EXPECT_EQ(namesOf(urls), expected) << closedMeanwhile;
    EXPECT_EQ(h.model->selectedFile()->url().filename(), expected.back());
  }
}

TEST(AppModelTests, TheSameFileThroughDotsIsTheOpenOneUnreadAndKeepsItsFolder) {
  TempFolder folder;
  // The folder must really exist, since the system resolves “sub/..” by going through “sub”.
  fs::create_directory(folder / "sub");
  writeFile(folder / "t.dbf", peopleTable(2));
  ModelHarness h;
  h.open({folder.path()});
  ASSERT_EQ(h.model->files().size(), 1u);
  auto file = h.model->files()[0];
  for (fs::path other : {folder / "." / "t.dbf", folder / "sub" / ".." / "t.dbf"}) {
    // Both spellings return the same object, and the folder passed here is ignored: the file keeps
    // the one it was first opened with, as checked after the loop.
    EXPECT_EQ(h.model->open(other, folder / "sub"), file);
    EXPECT_EQ(h.executor->pendingMain() + h.executor->pendingBackground(), 0u) << "not read again";
  }
  EXPECT_EQ(file->folder(), folder.path());
  EXPECT_EQ(h.model->files().size(), 1u);
}

// A launch opens its files before it makes its window: their reads start with no turn of the
// main thread in between.
TEST(AppModelTests, AFileIsReadInTheBackgroundFromTheMomentItOpens) {
  TempFolder folder;
  writeFile(folder / "t.dbf", peopleTable(2));
  ModelHarness h;
  // Opens one file directly, without the folder question, so the single job waiting in the
  // background is the read itself.
  auto file = h.model->open(folder / "t.dbf", std::nullopt);
  EXPECT_EQ(h.executor->pendingMain(), 0u);
  EXPECT_EQ(h.executor->runBackground(), 1u);
  EXPECT_TRUE(file->isLoading()) << "until the main thread takes the table";
  h.executor->runMain();
  EXPECT_NE(file->tableDocument(), nullptr);
}

// Closing the selected file moves the selection to a neighbour, closing another leaves it alone,
// and closing the last one clears it.
TEST(AppModelTests, TheSelectionFollowsOpensAndCloses) {
  TempFolder folder;
  std::vector<fs::path> paths;
  for (const char* name : {"1.dbf", "2.dbf", "3.dbf"}) {
    writeFile(folder / name, peopleTable(1));
    paths.push_back(folder / name);
  }
  ModelHarness h;
  auto files = h.open(paths);
  auto selected = [&] { return h.model->selectedFile(); };
  EXPECT_EQ(selected(), files[2]);
  // The selected file was at the end of the list, so the selection falls back to the one before
  // it.
  h.model->close(files[2]);
  EXPECT_EQ(selected(), files[1]);
  // Removing an earlier file shifts the positions in the list, but the selection stays on the same
  // file.
  h.model->close(files[0]);
  EXPECT_EQ(selected(), files[1]);
  h.model->close(files[1]);
  EXPECT_EQ(h.model->selectionID(), std::nullopt);
  EXPECT_TRUE(h.model->files().empty());
  // The local list still holds the closed file object. The model must go by its own list of open
  // files, and so opens this path afresh.
  h.openOne(paths[0]);
  EXPECT_EQ(h.model->files().size(), 1u) << "a closed file opens again";
}

// A hand-over of ten thousand files: each main-thread job appends a slice and each finished
// read settles one file, whatever is open already, and an open asked for meanwhile waits its
// turn so that files come in the order given.
TEST(AppModelTests, TenThousandFilesOpenASliceAtATime) {
  constexpr std::size_t count = 10'000;
  // Beyond the slice itself, a job does a fixed amount of work, not work for every open file.
  constexpr std::size_t sliceBound = 64;
  TempFolder folder;
  const std::string table = peopleTable(1);
  std::vector<fs::path> first, second;
  for (std::size_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "t%05zu.dbf", i);
    writeFile(folder / name, table);
    first.push_back(folder / name);
    second.push_back(folder / "missing" / name);  // missing files open too, as failures
  }
  ModelHarness h;
  std::size_t seen = 0, longest = 0, jobs = 0, settled = 0, longestSettled = 0;
  Recorder<AppModel::Property> notified(*h.model);
  std::vector<Subscription> stateWatches;
  // Compares the file count with the one at the previous call, so the difference is what was added
  // in between. The files just added are watched from here on, and the settled counter starts
  // again at zero for the next job.
  const auto probe = [&] {
    const std::size_t now = h.model->files().size();
    // Starts at the first file not yet watched. Going through the whole list for each job would
    // make the test itself quadratic, and would count state changes more than once.
    for (std::size_t i = seen; i < now; ++i) {
      stateWatches.push_back(h.model->files()[i]->observe(OpenedFile::Property::state, [&] { ++settled; }));
    }
    longest = std::max(longest, now - seen);
    longestSettled = std::max(longestSettled, settled);
    seen = now;
    settled = 0;
    ++jobs;
  };
  h.executor->setMainJobProbe(probe);

  h.model->open(first);
  EXPECT_TRUE(h.model->files().empty()) << "whether a path is a folder is asked in the background";
  // One background turn answers the folder questions, and one main turn may then add at most a
  // slice, not all ten thousand.
  h.executor->runBackground();
  h.executor->runMain();
  EXPECT_GT(h.model->files().size(), 0u);
  EXPECT_LE(h.model->files().size(), sliceBound);
  // Asked while the first request is still partly unopened. If it jumped the queue, its files
  // would land among those of the first and the positions compared below would be wrong.
  h.model->open(second);
  EXPECT_LE(h.model->files().size(), sliceBound) << "the second open waits for the first";
  h.executor->settle();

  ASSERT_EQ(h.model->files().size(), 2 * count);
  // The first half must be tables and the second half failures, each at its own position, so a
  // file that can't be read neither drops out nor shifts the others.
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(h.model->files()[i]->url(), first[i]);
    ASSERT_EQ(h.model->files()[count + i]->url(), second[i]);
    ASSERT_NE(h.model->files()[i]->tableDocument(), nullptr);
    ASSERT_NE(h.model->files()[count + i]->failure(), nullptr);
  }
  EXPECT_EQ(h.model->selectedFile(), h.model->files().back());
  // One notification per file, failures included: 20,000 in all.
  EXPECT_EQ(notified[AppModel::Property::files], static_cast<int>(2 * count));
  EXPECT_LE(longest, sliceBound);
  EXPECT_LE(longestSettled, 1u) << "each read comes back in a job of its own";
  // With at most 64 files to a job, 20,000 files need at least 312 jobs by this integer division.
  // Fewer would mean the probe had missed some.
  EXPECT_GE(jobs, 2 * count / sliceBound);

  // Ten thousand more while twenty thousand are open: the same slices.
  std::vector<fs::path> third;
  // Same names under another folder, so none counts as already open. That folder doesn't exist, so
  // these all end as failures.
  for (std::size_t i = 0; i < count; ++i) third.push_back(folder / "other" / first[i].filename());
  longest = 0;
  h.model->open(third);
  // Called by hand right after the open, so that files added directly inside that call are
  // measured too, not just those added by later jobs.
  probe();
  h.executor->settle();
  EXPECT_EQ(h.model->files().size(), 3 * count);
  EXPECT_LE(longest, sliceBound);
  EXPECT_EQ(h.model->selectedFile()->url(), third.back());
}

// Closes a table while a search is under way, then lets the remaining queue run, to show that late
// work no longer reaches the grid.
TEST(AppModelTests, ClosingCancelsTheGridsWork) {
  TempFolder folder;
  writeFile(folder / "t.dbf", peopleTable(10));
  ModelHarness h;
  auto file = h.openOne(folder / "t.dbf");
  auto grid = file->grid();
  grid->setSearch("NAME1");
  // Lets enough time pass for the typed search to start its tasks but doesn't run them to the end,
  // so both still exist and can be cancelled.
  h.executor->advance(60ms);
  auto refresh = grid->task();
  auto index = grid->indexTask();
  ASSERT_TRUE(refresh && index);
  h.model->close(file);
  EXPECT_TRUE(refresh->isCancelled());
  EXPECT_TRUE(index->isCancelled());
  h.executor->settle();
  // The test still holds the grid after the close. Its version staying at 0 means no search result
  // was applied, even once the queue had drained.
  EXPECT_EQ(grid->version(), 0);
}

// One file for each way an open can end: a table, a plan, an information card or a failure.
// Extension and content disagree in some of them, to show which of the two decides.
TEST(AppModelTests, FilesBecomeTablesPlansCardsOrFailures) {
  TempFolder folder;
  writeFile(folder / "t.dbf", peopleTable(3));
  writeFile(folder / "Budget.2019.xml", planXML(2));
  writeFile(folder / "old.mpp", compoundFile());
  writeFile(folder / "show.dvr-ms", "not a recording");
  // The length is given explicitly because the literal contains zero bytes, which would otherwise
  // end it at once: 4 + 15 + 2 = 21.
  writeFile(folder / "db.mdb", std::string("\0\1\0\0Standard Jet DB\0\1", 21) + std::string(2000, '\0'));
  writeFile(folder / "notes.txt", "hello");
  // The header promises 3 records of 5 bytes although its one field takes 10, and the file holds
  // no records. Neither length fits the size, so there is nothing to repair the header from.
  TableSpec damaged;
  damaged.fields = {{"NAME", 'C', 10}};
  damaged.recordLength = 5;  // shorter than its field, and no record follows the header
  damaged.recordCount = 3;
  writeFile(folder / "damaged.dbf", damaged.bytes());

  ModelHarness h;
  auto open = [&](const char* name) { return h.openOne(folder / name); };

  auto table = open("t.dbf");
  EXPECT_EQ(table->kind(), FileKind::dbf(DBFFlavor::dBase3));
  ASSERT_NE(table->tableDocument(), nullptr);
  EXPECT_EQ(table->grid()->rows().size(), 3u);

  auto plan = open("Budget.2019.xml")->planDocument();
  ASSERT_NE(plan, nullptr);
  // Only the last extension is dropped from the name; the dot before 2019 belongs to it.
  EXPECT_EQ(plan->plan().name, "Budget.2019");
  EXPECT_EQ(plan->plan().columnNames(), planColumnTitles());
  EXPECT_EQ(plan->grid()->rows(), (RowList{0, 1}));
  EXPECT_EQ(plan->tab(), PlanDocument::Tab::gantt);

  auto mpp = open("old.mpp");
  ASSERT_NE(mpp->info(), nullptr);
  EXPECT_EQ(mpp->info()->kind, FileKind::of(FileKind::Kind::projectMPP));
  // The length compoundFile gives its bytes.
  EXPECT_EQ(mpp->info()->size, 1024);
  EXPECT_TRUE(mpp->info()->modified.has_value());
  EXPECT_EQ(mpp->info()->mppVersion, std::nullopt);
  EXPECT_EQ(mpp->grid(), nullptr);

  auto recording = open("show.dvr-ms");
  ASSERT_NE(recording->info(), nullptr);
  EXPECT_EQ(recording->kind(), FileKind::of(FileKind::Kind::unknown)) << "recognised by its ASF header only";
  EXPECT_EQ(recording->info()->recording, std::nullopt);
  // “not a recording” is 15 characters. The card keeps the size even when the content isn't
  // recognised.
  EXPECT_EQ(recording->info()->size, 15);

  auto access = open("db.mdb");
  ASSERT_NE(access->info(), nullptr);
  EXPECT_EQ(access->info()->accessVersion, AccessVersion::jet4);

  EXPECT_EQ(open("notes.txt")->info()->kind, FileKind::of(FileKind::Kind::unknown));

  auto broken = open("damaged.dbf");
  // A failure in the header's lengths comes after the format has been recognised, unlike the
  // missing file below, whose kind remains unknown.
  EXPECT_EQ(broken->kind(), FileKind::dbf(DBFFlavor::dBase3)) << "a damaged table keeps its kind";
  ASSERT_NE(broken->failure(), nullptr);
  EXPECT_EQ(broken->failure()->message,
            "This table’s header is damaged: its record length is shorter than its fields, and the file’s size doesn’t "
            "fit either length.");
  EXPECT_EQ(broken->grid(), nullptr);

  auto missing = open("missing.dbf");
  EXPECT_EQ(missing->kind(), FileKind::of(FileKind::Kind::unknown));
  ASSERT_NE(missing->failure(), nullptr);
  EXPECT_EQ(missing->failure()->message,
            "Vellumrix couldn’t read this file: The file “missing.dbf” couldn’t be read: No such file or directory.");

  // Names longer than the system allows, for a file and for a whole path: named like any other.
  const std::string longName(300, 'n');
  // The first path has one component of 304 characters, the second a folder name of 5,000. Both
  // must become ordinary failures and not an exception.
  for (const auto& path : {folder / (longName + ".dbf"), folder / std::string(5000, 'd') / "deep.dbf"}) {
    auto tooLong = h.openOne(path);
    ASSERT_NE(tooLong->failure(), nullptr);
    const std::string& message = tooLong->failure()->message;
    // Compares just the first four characters of the name, “nnnn” or “deep”, since the rest may
    // have been shortened.
    EXPECT_TRUE(
        message.starts_with("Vellumrix couldn’t read this file: The file “" + path.filename().string().substr(0, 4)))
        << message;  // a name too long to show whole is shortened
    EXPECT_TRUE(message.ends_with("” couldn’t be read: File name too long.")) << message;
  }
}

// The same kinds of refusal give different results depending on the file: a refused memo costs the
// table a note, while a refused table or plan fails to open.
TEST(AppModelTests, RefusedReadsComeThroughTheFileReader) {
  TempFolder folder;
  TableSpec spec;
  spec.version = 0x83;
  spec.fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
  auto memo = testing::dbt3File({"hello\x1A\x1A"});
  // The memo field stores the number of the block where the text starts, written as digits, so the
  // record really points into people.dbt and the table has a reason to read it.
  spec.records = {spec.record({"Ada", std::to_string(memo.blocks[0])})};
  writeFile(folder / "people.dbf", spec.bytes());
  writeFile(folder / "people.dbt", memo.bytes);
  writeFile(folder / "refused.dbf", spec.bytes());

  FileReader reader = FileReader::system();
  writeFile(folder / "huge.dbf", spec.bytes());
  writeFile(folder / "huge.xml", planXML(1));
  // Applied to both read and readPrefix, so the refusal takes effect whichever of them reaches the
  // file first. The memory failure is thrown, not provoked; both “huge” files are small.
  auto refuse = [](const fs::path& p) {
    auto name = p.filename().string();
    if (name == "people.dbt" || name == "refused.dbf") throw FileReadError(EACCES, p);
    if (name == "huge.dbf" || name == "huge.xml") throw std::bad_alloc();
  };
  reader.read = [refuse, read = reader.read](const fs::path& p) {
    refuse(p);
    return read(p);
  };
  reader.readPrefix = [refuse, read = reader.readPrefix](const fs::path& p, std::size_t limit) {
    refuse(p);
    return read(p, limit);
  };
  ModelHarness h(reader);

  auto table = h.openOne(folder / "people.dbf")->tableDocument();
  ASSERT_NE(table, nullptr);
  // The table opens without its memo and records which file it needs access to.
  EXPECT_EQ(table->table().notes(), std::vector<DBFNote>{DBFNote::memoNeedsAccess("people.dbt")});

  auto refused = h.openOne(folder / "refused.dbf");
  ASSERT_NE(refused->failure(), nullptr);
  EXPECT_EQ(refused->failure()->message,
            "Vellumrix couldn’t read this file: The file “refused.dbf” couldn’t be read: Permission denied.");

  // Running out of memory is a failed read too, never an escape from the reading thread.
  for (const char* name : {"huge.dbf", "huge.xml"}) {
    auto huge = h.openOne(folder / name);
    ASSERT_NE(huge->failure(), nullptr) << name;
    EXPECT_EQ(huge->failure()->message, "Vellumrix couldn’t read this file: There isn’t enough memory.");
  }
}

// The real read succeeds first and the file is cut straight afterwards, so the trouble shows up in
// parsing. It must be reported as a change on disk and not as faulty XML.
TEST(AppModelTests, APlanCutBetweenReadingAndParsingFailsAsARead) {
  TempFolder folder;
  writeFile(folder / "plan.xml", planXML(3000));
  FileReader reader = FileReader::system();
  reader.read = [read = reader.read](const fs::path& p) {
    FileBytes bytes = read(p);
    // The large plan is far longer than the 100 bytes left, so most of its content lies beyond the
    // new end.
    EXPECT_EQ(::truncate(p.c_str(), 100), 0);
    return bytes;
  };
  ModelHarness h(reader);
  auto plan = h.openOne(folder / "plan.xml");
  ASSERT_NE(plan->failure(), nullptr);
  EXPECT_EQ(plan->failure()->message,
            "Vellumrix couldn’t read this file: The file “plan.xml” couldn’t be read: it changed on disk while "
            "Vellumrix was reading it.");
}

// A table rewritten in place reads no short bytes: only its size and date tell, and those are
// asked in the background, as a share that stops answering would hold the window.
TEST(AppModelTests, ATableRewrittenInPlaceIsToldOnceTheBackgroundHasAsked) {
  TempFolder folder;
  writeFile(folder / "t.dbf", peopleTable(10, 3));
  ModelHarness h;
  auto doc = h.openOne(folder / "t.dbf")->tableDocument();
  writeFile(folder / "t.dbf", peopleTable(40, 3));
  doc->checkForChange(true);
  doc->checkForChange(true);
  EXPECT_FALSE(doc->changedOnDisk()) << "asked on the window thread";
  EXPECT_EQ(h.executor->runBackground(), 1u) << "one question at a time";
  h.executor->settle();
  EXPECT_TRUE(doc->changedOnDisk());
}

// Sets a search, a question and the deleted switch before reloading, then checks which of them
// carry over: the switch does, the search and the question start empty.
TEST(AppModelTests, AReloadKeepsTheOldDocumentUntilTheNewOneAndKeepsAChosenCodePage) {
  TempFolder folder;
  writeFile(folder / "t.dbf", peopleTable(10, 3));
  ModelHarness h;
  auto file = h.openOne(folder / "t.dbf");
  auto first = file->tableDocument();
  EXPECT_EQ(first->table().codePageSource().kind, CodePageSource::Kind::guessed);
  first->grid()->setSearch("NAME");
  first->setQuestion("who?");
  first->setShowDeleted(true);
  h.executor->settle();

  // Attached after the first load, so it counts just what the reloads cause: one state change
  // each, and none for a kind that stays the same.
  Recorder<OpenedFile::Property> seen(*file);
  h.model->reload(file, 1251);
  h.executor->runMain();
  EXPECT_EQ(file->tableDocument(), first) << "the old document stays while the new one is read";
  h.executor->settle();
  auto second = file->tableDocument();
  ASSERT_NE(second, first);
  EXPECT_EQ(second->table().codePage(), 1251);
  EXPECT_EQ(second->table().codePageSource().kind, CodePageSource::Kind::chosen);
  EXPECT_TRUE(second->showDeleted()) << "the document's own switch, not the settings'";
  // All 10 records, the 3 deleted ones included, because the switch carried over.
  EXPECT_EQ(second->grid()->rows().size(), 10u);
  EXPECT_EQ(second->grid()->search(), "");
  EXPECT_EQ(second->question(), "");
  EXPECT_EQ(seen[OpenedFile::Property::state], 1);
  EXPECT_EQ(seen[OpenedFile::Property::kind], 0) << "the same kind does not notify";

  // No code page is given this time, so 1251 must come from the previous document and not from a
  // new guess.
  h.model->reload(file);
  h.executor->settle();
  EXPECT_EQ(file->tableDocument()->table().codePage(), 1251) << "a chosen page stays";
  EXPECT_EQ(seen[OpenedFile::Property::state], 2);
}

// Holds two loads of the same file in the background and finishes them in reverse order. The
// result depends on which was started last, not on which ended last.
TEST(AppModelTests, OfTwoOverlappingReloadsTheLaterStartedWins) {
  TempFolder folder;
  writeFile(folder / "t.dbf", peopleTable(2));
  ModelHarness h;
  auto file = h.openOne(folder / "t.dbf");
  h.model->reload(file, 1250);
  // The main queue runs after each request so that its load is already waiting in the background;
  // the two then really overlap.
  h.executor->runMain();
  h.model->reload(file, 1251);
  h.executor->runMain();
  ASSERT_EQ(h.executor->pendingBackground(), 2u);
  h.executor->runNewestBackground();  // the later load ends first
  h.executor->runMain();
  EXPECT_EQ(file->tableDocument()->table().codePage(), 1251);
  // The load with page 1250 ends now and must be dropped, or it would replace the newer document.
  h.executor->settle();  // then the earlier one
  EXPECT_EQ(file->tableDocument()->table().codePage(), 1251);
}

TEST(AppModelTests, ShowingDeletedRecordsSwapsTheBaseRowsAtOnce) {
  TempFolder folder;
  writeFile(folder / "t.dbf", peopleTable(10, 3));  // records 2, 5 and 8 deleted
  ModelHarness h;
  auto document = h.openOne(folder / "t.dbf")->tableDocument();
  EXPECT_EQ(document->deletedCount(), 3);
  EXPECT_FALSE(document->showDeleted());
  EXPECT_EQ(document->grid()->rows(), (RowList{0, 1, 3, 4, 6, 7, 9}));
  Recorder<GridState::Property> seen(*document->grid());
  // Nothing settles between the switch and the check, so the rows must change within the call
  // itself: from 7 to all 10, and back to 7.
  document->setShowDeleted(true);
  EXPECT_EQ(document->grid()->rows().size(), 10u) << "no pause, no task";
  document->setShowDeleted(false);
  EXPECT_EQ(document->grid()->rows().size(), 7u);
  EXPECT_EQ(seen[GridState::Property::version], 2);
  // Setting the value it already has must not raise the version, which stays at 2.
  document->setShowDeleted(false);
  EXPECT_EQ(seen[GridState::Property::version], 2);

  // The second value is the setting for showing deleted records. It is the starting value for
  // tables opened later, and not a switch for those already open.
  h.model->setSettings(AppSettings{false, true, true});
  writeFile(folder / "u.dbf", peopleTable(10, 3));
  EXPECT_TRUE(h.openOne(folder / "u.dbf")->tableDocument()->showDeleted()) << "new tables take the setting";
  EXPECT_FALSE(document->showDeleted()) << "open ones keep their own";
}

// Each step filters both grids again and changes one thing. The plan's filter must survive every
// step, while the table's goes when asking is turned off or becomes unavailable.
TEST(AppModelTests, AskingOffOrUnavailableClearsTheFiltersOfTablesOnly) {
  TempFolder folder;
  writeFile(folder / "t.dbf", peopleTable(5));
  writeFile(folder / "p.xml", planXML(3));
  ModelHarness h;
  auto files = h.open({folder / "t.dbf", folder / "p.xml"});
  RecordFilter filter{{RecordFilter::Condition{0, RecordFilter::Op::isNotEmpty, "", std::nullopt}}, true};
  auto tableGrid = files[0]->grid();
  auto planGrid = files[1]->grid();
  // Settles after setting the filters, so that the next check concerns the change being tested and
  // not a filter still being applied.
  auto filterBoth = [&] {
    tableGrid->setFilter(filter);
    planGrid->setFilter(filter);
    h.executor->settle();
  };

  filterBoth();
  h.model->setSettings(AppSettings{true, false, true});  // only onboardingDone changes
  EXPECT_TRUE(tableGrid->filter().has_value());
  // The third value turns asking off; it is the only one that differs from the call before.
  h.model->setSettings(AppSettings{true, false, false});
  EXPECT_FALSE(tableGrid->filter().has_value());
  EXPECT_TRUE(planGrid->filter().has_value());
  filterBoth();
  h.model->setSettings(AppSettings{true, false, true});
  EXPECT_TRUE(tableGrid->filter().has_value()) << "turning it on removes nothing";

  h.model->setAIStatus(ai::AIAvailability::unavailable(ai::AIUnavailableReason::modelNotReady));
  EXPECT_FALSE(tableGrid->filter().has_value());
  EXPECT_TRUE(planGrid->filter().has_value());
  filterBoth();
  // Attached after the first change to unavailable, so an empty record shows that repeating the
  // same status notifies nobody.
  Recorder<AppModel::Property> seen(*h.model);
  h.model->setAIStatus(ai::AIAvailability::unavailable(ai::AIUnavailableReason::modelNotReady));
  EXPECT_TRUE(tableGrid->filter().has_value()) << "an equal availability changes nothing";
  EXPECT_TRUE(seen.counts.empty());

  // Changes just what the source would answer; the model learns of it when the next file opens.
  h.ai->current = ai::AIAvailability::available();
  writeFile(folder / "u.dbf", peopleTable(1));
  h.openOne(folder / "u.dbf");
  EXPECT_TRUE(h.model->aiStatus().isAvailable()) << "opening a file reads the availability again";
}

// The panels are replaced by a recorder with prepared answers. With no answer set they act as
// cancelled, so each panel is tried first cancelled and then answered.
TEST(AppModelTests, PanelsOpenWhatTheUserChose) {
  TempFolder folder;
  writeFile(folder / "t.dbf", peopleTable(2));
  ModelHarness h;
  h.model->showOpenPanel();
  EXPECT_EQ(h.panels->requests.back().message, "Choose old files, or a folder of them.");
  EXPECT_EQ(h.panels->requests.back().prompt, "Open");
  h.executor->settle();
  EXPECT_TRUE(h.model->files().empty()) << "cancelled";

  h.panels->openAnswer = {folder / "t.dbf"};
  h.model->showOpenPanel();
  h.executor->settle();
  ASSERT_EQ(h.model->files().size(), 1u);
  auto file = h.model->files()[0];
  // A file chosen by itself has no folder, even though it lies in one.
  EXPECT_EQ(file->folder(), std::nullopt);

  h.model->chooseFolder(file);
  EXPECT_EQ(h.panels->requests.back().message,
            "Choose the folder with “t.dbf” and its memo file, so Vellumrix can read it. Nothing in the folder is "
            "changed.");
  EXPECT_EQ(h.panels->requests.back().prompt, "Allow");
  // The panel starts in the file's own folder, so the user just has to confirm it.
  EXPECT_EQ(h.panels->requests.back().path, folder.path());
  EXPECT_EQ(h.executor->pendingMain(), 0u) << "cancelled: nothing read";

  // Keeps the old document to compare with: granting the folder must read the file again and not
  // merely note the folder.
  auto before = file->tableDocument();
  h.panels->folderAnswer = folder.path();
  h.model->chooseFolder(file);
  h.executor->settle();
  EXPECT_EQ(file->folder(), folder.path());
  EXPECT_NE(file->tableDocument(), before) << "read again";
}

}  // namespace
}  // namespace vx

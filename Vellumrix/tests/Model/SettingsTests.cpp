// The persisted settings: their JSON form, the file store under the XDG folder, the atomic-save
// helper beneath it, and how the model saves and applies a change.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iostream>

#include "TestSupport/ScopedEnv.h"
#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Model/FilePanels.h"
#include "Vellumrix/Model/UserTexts.h"
#include "support/ModelTestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::namesIn;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

mode_t modeOf(const fs::path& file) {
  struct stat status {};
  ::stat(file.c_str(), &status);
  return status.st_mode & 07777;
}

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

using vx::testing::ScopedEnv;

TEST(SettingsTests, StoredBytesLoadByTheRulesAndWhatFallsBackIsRejected) {
  struct Case {
    std::optional<std::string> bytes;
    AppSettings expected;
    bool rejected;  // the store is told to keep the bytes aside at its next save
  } cases[] = {
      {std::nullopt, {false, false, true}, false},
      {"not json", {false, false, true}, true},
      {"[true,true,false]", {false, false, true}, true},
      {"null", {false, false, true}, true},
      {R"({"askAI":false})", {false, false, false}, false},
      {R"({"askAI":"false"})", {false, false, true}, true},
      {R"({"askAI":null,"showDeleted":true})", {false, true, true}, false},
      {R"({"OnboardingDone":true,"askai":false,"other":1})", {false, false, true}, false},
      {R"({"onboardingDone":true,"showDeleted":true,"askAI":false})", {true, true, false}, false},
      {R"({"onboardingDone":1})", {false, false, true}, true},
      {R"({"askAI":false,"deep":)" + std::string(100, '[') + std::string(100, ']') + "}", {false, false, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.value_or("(none)"));
    EXPECT_EQ(AppSettings::decoded(c.bytes), c.expected);
    MemorySettingsStore store(c.bytes);
    EXPECT_EQ(AppSettings::load(store), c.expected);
    EXPECT_EQ(store.rejected, c.rejected);
  }
}

TEST(SettingsTests, SettingsEncodeToExactBytes) {
  EXPECT_EQ((AppSettings{}).encoded(), R"({"onboardingDone":false,"showDeleted":false,"askAI":true})");
  EXPECT_EQ((AppSettings{true, true, false}).encoded(), R"({"onboardingDone":true,"showDeleted":true,"askAI":false})");
}

TEST(SettingsTests, TheModelSavesOnlyARealChange) {
  testing::ModelHarness h;
  h.settingsStore->bytes = R"({"showDeleted":true})";
  h.model = std::make_unique<AppModel>(h.services(FileReader::system()));
  EXPECT_EQ(h.model->settings(), (AppSettings{false, true, true}));
  EXPECT_EQ(h.settingsStore->saves, 0) << "nothing is saved at creation";
  testing::Recorder<AppModel::Property> seen(*h.model);
  h.model->setSettings(AppSettings{false, true, true});
  EXPECT_EQ(h.settingsStore->saves, 0);
  EXPECT_TRUE(seen.counts.empty());
  h.model->setSettings(AppSettings{true, true, true});
  EXPECT_EQ(h.settingsStore->saves, 1);
  EXPECT_EQ(h.settingsStore->bytes, R"({"onboardingDone":true,"showDeleted":true,"askAI":true})");
  EXPECT_EQ(seen[AppModel::Property::settings], 1);
}

TEST(SettingsTests, TheFileStoreLivesInTheXDGConfigFolderAndKeepsOtherMembers) {
  TempFolder home;
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", (home / "config").c_str());
    EXPECT_EQ(FileSettingsStore::defaultFile(), home / "config" / "Vellumrix" / "settings.json");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv homeVariable("HOME", home.path().c_str());
    EXPECT_EQ(FileSettingsStore::defaultFile(), home / ".config" / "Vellumrix" / "settings.json");
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", (home / "config").c_str());
  FileSettingsStore store;
  EXPECT_EQ(store.load(), std::nullopt);
  AppSettings{true, false, true}.save(store);
  fs::path file = home / "config" / "Vellumrix" / "settings.json";
  EXPECT_EQ(readFile(file), R"({"settings":{"onboardingDone":true,"showDeleted":false,"askAI":true}})");
  EXPECT_EQ(AppSettings::load(store), (AppSettings{true, false, true}));

  writeFile(file, R"({"window":[1,2],"settings":{"askAI":false}})");
  EXPECT_EQ(AppSettings::load(store), (AppSettings{false, false, false}));
  AppSettings{}.save(store);
  EXPECT_EQ(readFile(file), R"({"window":[1,2],"settings":{"onboardingDone":false,"showDeleted":false,"askAI":true}})");
  EXPECT_EQ(namesIn(file.parent_path()), std::vector<std::string>{"settings.json"}) << "no temporary file left";
}

// File modes bind no superuser: such a case runs only when the suite runs as another user, as
// scripts/unprivileged.sh runs it.
bool skippedAsSuperuser(const char* name) {
  if (::geteuid() != 0) return false;
  std::cout << "[ SKIPPED  ] " << name << ": file modes bind no superuser; run as another user" << std::endl;
  return true;
}

// A model whose settings live in a real file.
struct FileSettingsModel {
  testing::ModelHarness h;
  std::shared_ptr<FileSettingsStore> store;

  explicit FileSettingsModel(const fs::path& file) : store(std::make_shared<FileSettingsStore>(file)) {
    auto services = h.services(FileReader::system());
    services.settingsStore = store;
    h.model = std::make_unique<AppModel>(services);
  }
  AppModel& model() { return *h.model; }
};

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

const char* const savedSettings = R"({"settings":{"onboardingDone":true,"showDeleted":false,"askAI":true}})";

std::string keptAsideText(const fs::path& aside) {
  return "Vellumrix couldn’t use your settings file as it was, so it kept it as “" + aside.string() +
         "” and saved your settings in a new one.";
}

TEST(SettingsTests, ASettingsFileThatCannotBeUsedIsKeptAsideBeforeTheFirstSave) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> make;
    const char* keptAs;  // the name it is kept under
    bool needsUnprivileged = false;
  } cases[] = {
      {"nested deep in the settings",
       [](const fs::path& f) { writeFile(f, R"({"settings":{"onboardingDone":true,"x":)" + nested(100'000) + "}}"); },
       "settings.json.unreadable"},
      {"nested deep in another member",
       [](const fs::path& f) { writeFile(f, R"({"settings":{"askAI":false},"y":)" + nested(100'000) + "}"); },
       "settings.json.unreadable"},
      {"truncated, with the first name taken",
       [](const fs::path& f) {
         writeFile(f.string() + ".unreadable", "an older one");
         writeFile(f, R"({"settings":{"onboardingDone":tr)");
       },
       "settings.json.unreadable.2"},
      {"one byte that is not UTF-8",
       [](const fs::path& f) { writeFile(f, "{\"settings\":{\"askAI\":false},\"who\":\"Jos\xE9\"}"); },
       "settings.json.unreadable"},
      {"a member that is not a Boolean",
       [](const fs::path& f) { writeFile(f, R"({"settings":{"onboardingDone":1,"askAI":false},"window":[1]})"); },
       "settings.json.unreadable"},
      {"settings that are not an object", [](const fs::path& f) { writeFile(f, R"({"settings":[true,false]})"); },
       "settings.json.unreadable"},
      {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
       "settings.json.unreadable"},
      {"100 MB",
       [](const fs::path& f) {
         writeFile(f, R"({"settings":{"askAI":false},"pad":")");
         fs::resize_file(f, 100'000'000);
       },
       "settings.json.unreadable"},
      {"unreadable (mode 000)",
       [](const fs::path& f) {
         writeFile(f, R"({"settings":{"askAI":false}})");
         fs::permissions(f, fs::perms::none);
       },
       "settings.json.unreadable", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsUnprivileged && skippedAsSuperuser(c.name)) continue;
    TempFolder home;
    fs::path file = home / "settings.json";
    c.make(file);
    const fs::path aside = home / c.keptAs;
    struct stat before {};
    ::lstat(file.c_str(), &before);

    ScopedUmask mask(077);
    FileSettingsModel m(file);
    EXPECT_EQ(m.model().settings(), AppSettings{}) << "the whole record is the defaults";
    EXPECT_FALSE(fs::exists(fs::symlink_status(aside))) << "nothing moves before a save";

    m.model().setSettings(AppSettings{true, false, true});
    EXPECT_EQ(m.model().problem(), keptAsideText(aside));
    struct stat after {};
    ASSERT_EQ(::lstat(aside.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the very file, link or not, moved whole";
    EXPECT_EQ(after.st_size, before.st_size);
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(readFile(file), savedSettings);
    EXPECT_EQ(modeOf(file), 0600u) << "the user's usual mode";

    m.model().setProblem(std::nullopt);
    m.model().setSettings(AppSettings{true, true, true});
    EXPECT_EQ(m.model().problem(), std::nullopt) << "told once";
    EXPECT_EQ(AppSettings::load(*m.store), (AppSettings{true, true, true}));
    EXPECT_EQ(namesIn(home.path()).size(), std::string(c.name).find("taken") != std::string::npos ? 3u : 2u);
  }
}

TEST(SettingsTests, ALinkedSettingsFileIsWrittenThroughAndStaysALink) {
  TempFolder home;
  fs::create_directory(home / "config");
  fs::create_directory(home / "dotfiles");
  const fs::path target = home / "dotfiles" / "vellumrix.json";
  const fs::path link = home / "config" / "settings.json";
  writeFile(target, R"({"settings":{"askAI":false},"theirs":1})");
  fs::permissions(target, fs::perms(0640));
  fs::create_symlink("../dotfiles/vellumrix.json", link);

  FileSettingsModel m(link);
  EXPECT_EQ(m.model().settings(), (AppSettings{false, false, false}));
  m.model().setSettings(AppSettings{true, false, false});
  EXPECT_EQ(m.model().problem(), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(target), R"({"settings":{"onboardingDone":true,"showDeleted":false,"askAI":false},"theirs":1})");
  EXPECT_EQ(modeOf(target), 0640u);
  EXPECT_EQ(namesIn(home / "config"), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(namesIn(home / "dotfiles"), std::vector<std::string>{"vellumrix.json"});

  fs::remove(target);  // a link to no file yet: the file is made where it points
  m.model().setSettings(AppSettings{true, true, false});
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(target), R"({"settings":{"onboardingDone":true,"showDeleted":true,"askAI":false}})");
  EXPECT_EQ(m.model().problem(), std::nullopt);
}

TEST(SettingsTests, ALinkIntoAMissingFolderIsToldByThePathItLeadsTo) {
  TempFolder home;
  fs::create_directory(home / "config");
  const fs::path link = home / "config" / "settings.json";
  fs::create_symlink("../dotfiles/vellumrix.json", link);  // dotfiles/ is not there
  FileSettingsModel m(link);
  m.model().setSettings(AppSettings{true, false, false});
  ASSERT_TRUE(m.model().problem());
  const std::string told = *m.model().problem();
  EXPECT_NE(told.find("No such file or directory"), std::string::npos) << told;
  const fs::path real = fs::canonical(home.path());
  EXPECT_NE(told.find("“" + (real / "dotfiles" / "vellumrix.json").string() + "”"), std::string::npos) << told;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(home / "dotfiles"));

  // An export onto such a link: the same path, not the link's name.
  const fs::path out = home / "out.csv";
  fs::create_symlink(home / "gone" / "rows.csv", out);
  try {
    saveAtomically(out, "a,b\n");
    ADD_FAILURE() << "saved through a link into no folder";
  } catch (const FileWriteError& e) {
    EXPECT_EQ(exportErrorMessage(std::current_exception()), "The file “" + (real / "gone" / "rows.csv").string() +
                                                                "” couldn’t be saved: No such file or "
                                                                "directory.");
  }
  // A plain destination keeps its short name.
  try {
    saveAtomically(home / "gone" / "plain.csv", "a");
  } catch (const FileWriteError&) {
    EXPECT_EQ(exportErrorMessage(std::current_exception()),
              "The file “plain.csv” couldn’t be saved: No such file or directory.");
  }
}

std::string saveFailureText(const std::string& reason, const fs::path& file) {
  return "Your settings couldn’t be saved: " + reason +
         ". They apply until you quit Vellumrix; check that you may "
         "write to “" +
         file.string() + "”.";
}

// A failure that no permission explains.
std::string plainSaveFailureText(const std::string& reason, const fs::path& file) {
  return "Your settings couldn’t be saved in “" + file.string() + "”: " + reason +
         ". They apply until you quit Vellumrix.";
}

TEST(SettingsTests, EachKindOfFailedSaveIsToldOnceARun) {
  testing::ModelHarness h;
  const fs::path file = "/media/ro/Vellumrix/settings.json";
  h.settingsStore->failure = FileWriteError(EROFS, file);
  h.model = std::make_unique<AppModel>(h.services(FileReader::system()));
  h.model->setSettings(AppSettings{true, false, true});
  EXPECT_EQ(h.model->problem(), saveFailureText("Read-only file system", file));
  h.model->setProblem(std::nullopt);
  h.model->setSettings(AppSettings{true, true, true});
  EXPECT_EQ(h.model->problem(), std::nullopt) << "the same failure again";

  h.settingsStore->failure = FileWriteError(ENOSPC, file);
  h.model->setSettings(AppSettings{true, true, false});
  EXPECT_EQ(h.model->problem(), plainSaveFailureText("No space left on device", file)) << "a failure of another kind";
  h.model->setProblem(std::nullopt);
  h.model->setSettings(AppSettings{false, true, false});
  h.settingsStore->failure = FileWriteError(EROFS, file);
  h.model->setSettings(AppSettings{false, false, false});
  EXPECT_EQ(h.model->problem(), std::nullopt);
  EXPECT_EQ(h.model->settings(), (AppSettings{false, false, false})) << "in force for this run";
  EXPECT_EQ(h.settingsStore->saves, 5);
}

TEST(SettingsTests, ASettingsFileThatCannotBeWrittenIsLeftAsItWasAndTheFailureToldOnce) {
  const std::string stored = R"({"settings":{"askAI":false}})";
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> make;  // the folder is "Vellumrix"
    const char* reason;
    std::string (*told)(const std::string& reason, const fs::path& file);
    bool needsUnprivileged = false;
  } cases[] = {
      {"a write-protected file",
       [&](const fs::path& folder) {
         writeFile(folder / "settings.json", stored);
         fs::permissions(folder / "settings.json", fs::perms(0444));
       },
       "Permission denied", saveFailureText},
      {"a file in the folder's place", [](const fs::path& folder) { writeFile(folder, "mine"); }, "Not a directory",
       plainSaveFailureText},
      {"a folder in the file's place",
       [](const fs::path& folder) {
         fs::create_directories(folder / "settings.json");
         writeFile(folder / "settings.json" / "keep", "x");
       },
       "Is a directory", plainSaveFailureText},
      {"a read-only folder",
       [&](const fs::path& folder) {
         writeFile(folder / "settings.json", stored);
         fs::permissions(folder, fs::perms(0555));
       },
       "Permission denied", saveFailureText, true},
      {"an unreadable file in a read-only folder, which cannot be kept aside",
       [&](const fs::path& folder) {
         writeFile(folder / "settings.json", stored);
         fs::permissions(folder / "settings.json", fs::perms::none);
         fs::permissions(folder, fs::perms(0555));
       },
       "Permission denied", saveFailureText, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsUnprivileged && skippedAsSuperuser(c.name)) continue;
    TempFolder home;
    const fs::path folder = home / "Vellumrix";
    const fs::path file = folder / "settings.json";
    if (std::string(c.name).find("folder's place") == std::string::npos) fs::create_directory(folder);
    c.make(folder);
    auto snapshot = [&] {
      std::vector<std::string> seen = namesIn(home.path());
      if (fs::is_directory(folder)) {
        for (const auto& name : namesIn(folder)) seen.push_back(name);
      }
      return seen;
    };
    const auto before = snapshot();

    FileSettingsModel m(file);
    m.model().setSettings(AppSettings{true, false, true});
    EXPECT_EQ(m.model().problem(), c.told(c.reason, file));
    m.model().setProblem(std::nullopt);
    m.model().setSettings(AppSettings{true, true, true});
    EXPECT_EQ(m.model().problem(), std::nullopt) << "told once a run";
    EXPECT_EQ(m.model().settings(), (AppSettings{true, true, true}));
    EXPECT_EQ(snapshot(), before) << "nothing moved, nothing left beside it";
    fs::permissions(folder, fs::perms(0700), fs::perm_options::add);
    if (fs::is_regular_file(file)) {
      fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
      EXPECT_EQ(readFile(file), stored);
    }
  }
}

TEST(SettingsTests, AtomicSavesGiveNewFilesTheUmaskAndKeepAReplacedFilesMode) {
  TempFolder folder;
  ScopedUmask mask(022);
  saveAtomically(folder / "new.txt", "one");
  EXPECT_EQ(readFile(folder / "new.txt"), "one");
  EXPECT_EQ(modeOf(folder / "new.txt"), 0644u);

  fs::permissions(folder / "new.txt", fs::perms(0600));
  saveAtomically(folder / "new.txt", "two");
  EXPECT_EQ(readFile(folder / "new.txt"), "two");
  EXPECT_EQ(modeOf(folder / "new.txt"), 0600u);
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"new.txt"});

  fs::create_symlink("new.txt", folder / "link.txt");
  saveAtomically(folder / "link.txt", "three");
  EXPECT_TRUE(fs::is_symlink(folder / "link.txt")) << "written through";
  EXPECT_EQ(readFile(folder / "new.txt"), "three");
  EXPECT_EQ(modeOf(folder / "new.txt"), 0600u);
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"link.txt", "new.txt"}));
}

TEST(SettingsTests, AFailedAtomicSaveLeavesTheOldFileAndNothingBesideIt) {
  TempFolder folder;
  writeFile(folder / "old.txt", "old");
  EXPECT_THROW(saveAtomically(folder / "missing" / "x.txt", "new"), FileWriteError);
  fs::create_directory(folder / "taken");
  try {
    saveAtomically(folder / "taken", "new");
    ADD_FAILURE() << "a folder is not replaced";
  } catch (const FileWriteError& e) {
    EXPECT_EQ(e.path(), folder / "taken");
  }
  {
    AtomicFile file(folder / "old.txt");
    file.write("never committed");
  }
  EXPECT_EQ(readFile(folder / "old.txt"), "old");
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"old.txt", "taken"}));
}

// A process id no process has: a child's, once it has ended and been waited for.
pid_t endedProcessID() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(SettingsTests, ASaveRemovesOnlyTheLeftoversOfItsOwnWritersThatAreGone) {
  TempFolder folder;
  const std::string gone = std::to_string(endedProcessID());
  const std::string self = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {".a.csv.vellumrix-" + gone + "-0123abcd", true},
      {".vellumrix-" + gone + "-zzzzzzzz", true},            // a name too long to repeat
      {".other.pdf.vellumrix-" + gone + "-0123abcd", true},  // any destination's in the folder
      {".a.csv.vellumrix-" + self + "-0123abcd", false},     // its writer still at work
      {".b.csv.vellumrix-" + gone + "-0123abcd", false},     // locked: a writer the process id cannot reach
      {".a.csv.vellumrix-" + gone + "-0123abc", false},
      {".a.csv.vellumrix-" + gone + "-0123ABCD", false},
      {"a.csv.vellumrix-" + gone + "-0123abcd", false},
      {".a.csv.vellumrix--" + gone + "-0123abcd", false},
      {".a.csv.vellumrix-0123abcd", false},
      {".d.csv.vellumrix-" + gone + "-0123abcd", false},  // a folder
  };
  for (const auto& c : cases) {
    if (c.name.starts_with(".d.")) {
      fs::create_directory(folder / c.name);
    } else {
      writeFile(folder / c.name, "x");
    }
  }
  int held = ::open((folder / cases[4].name).c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);

  saveAtomically(folder / "a.csv", "new");
  ::close(held);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
  EXPECT_EQ(readFile(folder / "a.csv"), "new");
}

TEST(SettingsTests, SavePanelsAddTheExtensionUnlessTheNameEndsInIt) {
  struct Case {
    const char* typed;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/d/CUSTOMER", "csv", "/d/CUSTOMER.csv"},     {"/d/CUSTOMER.csv", "csv", "/d/CUSTOMER.csv"},
      {"/d/CUSTOMER.CSV", "csv", "/d/CUSTOMER.CSV"}, {"/d/CUSTOMER.DBF", "csv", "/d/CUSTOMER.DBF.csv"},
      {"/d/plan.xml", "pdf", "/d/plan.xml.pdf"},     {"/d/x.sqlite", "sqlite", "/d/x.sqlite"},
      {"/d/\xE9t\xE9", "xlsx", "/d/\xE9t\xE9.xlsx"},
  };
  for (const auto& c : cases) EXPECT_EQ(FilePanels::withExtension(c.typed, c.extension), fs::path(c.expected));
}

}  // namespace
}  // namespace vx

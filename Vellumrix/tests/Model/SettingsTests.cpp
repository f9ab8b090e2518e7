// The persisted settings: their JSON form, the file store under the XDG folder, the atomic-save
// helper beneath it, and how the model saves and applies a change.

#include <sys/stat.h>

#include <cstdlib>
#include <gtest/gtest.h>

#include "TestSupport/ScopedEnv.h"
#include "Vellumrix/Model/AtomicSave.h"
#include "Vellumrix/Model/FilePanels.h"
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

TEST(SettingsTests, StoredBytesLoadByTheRules) {
  struct Case {
    std::optional<std::string> bytes;
    AppSettings expected;
  } cases[] = {
      {std::nullopt, {false, false, true}},
      {"not json", {false, false, true}},
      {"[true,true,false]", {false, false, true}},
      {"null", {false, false, true}},
      {R"({"askAI":false})", {false, false, false}},
      {R"({"askAI":"false"})", {false, false, true}},
      {R"({"askAI":null,"showDeleted":true})", {false, true, true}},
      {R"({"OnboardingDone":true,"askai":false,"other":1})", {false, false, true}},
      {R"({"onboardingDone":true,"showDeleted":true,"askAI":false})", {true, true, false}},
      {R"({"onboardingDone":1})", {false, false, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(AppSettings::decoded(c.bytes), c.expected) << c.bytes.value_or("(none)");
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

TEST(SettingsTests, AFileStoreWithGarbageOrAFolderInPlaceGivesTheDefaults) {
  TempFolder home;
  fs::path file = home / "settings.json";
  FileSettingsStore store(file);
  writeFile(file, "\xFF\xFE garbage");
  EXPECT_EQ(AppSettings::load(store), AppSettings{});
  AppSettings{true, true, true}.save(store);
  EXPECT_EQ(AppSettings::load(store), (AppSettings{true, true, true})) << "garbage is replaced";

  fs::remove(file);
  fs::create_directory(file);
  writeFile(file / "keep", "x");
  EXPECT_EQ(store.load(), std::nullopt);
  AppSettings{true, true, true}.save(store);  // cannot be written: nothing reported
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(readFile(file / "keep"), "x");
  EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"settings.json"});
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

TEST(SettingsTests, SavePanelsAddTheExtensionUnlessTheNameEndsInIt) {
  struct Case {
    const char* typed;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/d/CUSTOMER", "csv", "/d/CUSTOMER.csv"},      {"/d/CUSTOMER.csv", "csv", "/d/CUSTOMER.csv"},
      {"/d/CUSTOMER.CSV", "csv", "/d/CUSTOMER.CSV"},  {"/d/CUSTOMER.DBF", "csv", "/d/CUSTOMER.DBF.csv"},
      {"/d/plan.xml", "pdf", "/d/plan.xml.pdf"},      {"/d/x.sqlite", "sqlite", "/d/x.sqlite"},
      {"/d/\xE9t\xE9", "xlsx", "/d/\xE9t\xE9.xlsx"},
  };
  for (const auto& c : cases) EXPECT_EQ(FilePanels::withExtension(c.typed, c.extension), fs::path(c.expected));
}

}  // namespace
}  // namespace vx

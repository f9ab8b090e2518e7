/*
 * Checks that a skipped version and the time of the last check outlive the object that saved them.
 * One test runs the whole path: a loopback server's feed goes through the engine to a recording
 * driver, whose reply ends up in the file a second engine reads. The others call the store
 * directly. They mostly read back through a new store on the same file, so that a value merely
 * held in memory cannot pass for a saved one.
 */
#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <QSignalSpy>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "TestSupport/LoopbackHTTPServer.h"
#include "TestSupport/ScopedEnv.h"
#include "TestSupport/TempFolder.h"
#include "UpdateBanner/Engine/FeedEngine.h"
#include "Vellumrix/Platform/FileUpdateStore.h"

namespace vx::platform {
namespace {

using updateengine::UpdateRecord;
using Clock = std::chrono::system_clock;

// The user's configuration folder is a temporary one for the length of a test.
class ConfigFolder {
 public:
  std::filesystem::path operator/(std::string_view name) const { return folder_ / name; }

 private:
  // Declared before env_, which takes its path; destruction runs the other way, so the folder
  // outlives the variable's override.
  vx::testing::TempFolder folder_;
  vx::testing::ScopedEnv env_{"XDG_CONFIG_HOME", folder_.path().c_str()};
};

// What the engine tells the driver, reduced to the steps and the last reply action.
struct Driver : updateengine::UpdateUserDriver {
  // Offers, empty results and errors are recorded. The callbacks with empty bodies leave no step,
  // so progress reports cannot upset the exact comparisons.
  std::vector<std::string> steps;
  updateengine::ReplyAction reply;
  void offerFound(const updateengine::UpdateItem&, const updateengine::UpdateState&,
                  updateengine::ReplyAction r) override {
    steps.push_back("offerFound");
    // Kept so that a test can answer once the check has ended.
    reply = std::move(r);
  }
  void noUpdateFound(const updateengine::UpdateError& e, updateengine::AcknowledgeAction) override {
    steps.push_back("noUpdateFound " + e.message);
  }
  void updaterError(const updateengine::UpdateError& e, updateengine::AcknowledgeAction) override {
    steps.push_back("updaterError " + e.message);
  }
  void dismissInstallation() override {}
  void downloadStarted(updateengine::CancelAction) override {}
  void extractionStarted() override {}
  void readyToInstall(updateengine::ReplyAction) override {}
  void permissionRequested(const updateengine::PermissionRequest&, updateengine::PermissionReplyAction) override {}
  void userCheckStarted(updateengine::CancelAction) override {}
  void releaseNotesLoaded(const std::string&) override {}
  void releaseNotesFailed(const updateengine::UpdateError&) override {}
  void downloadLengthExpected(std::uint64_t) override {}
  void downloadDataReceived(std::uint64_t) override {}
  void extractionProgress(double) override {}
  void installing(bool, updateengine::RetryAction) override {}
  void installedAndRelaunched(bool, updateengine::AcknowledgeAction) override {}
};

void checkNow(updateengine::FeedEngine& engine) {
  // The spy is connected before the check starts, or an early end signal would be missed.
  QSignalSpy ended(&engine, &updateengine::FeedEngine::checkEnded);
  engine.checkForUpdates();
  ASSERT_TRUE(ended.wait(60000));  // past the engine's own 30 s bound: a slow machine never fails it
}

TEST(FileUpdateStore, SkipSurvivesANewEngine) {
  // Requests to the loopback server go straight there, whatever proxy the machine has set.
  QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
  ConfigFolder config;
  std::filesystem::create_directory(config / "Vellumrix");
  // A neighbour in the same folder, compared byte for byte later to show that saving the skip
  // leaves it alone.
  vx::testing::writeFile(config / "Vellumrix/settings.json", R"({"settings":{"askingEnabled":true}})");
  vx::testing::LoopbackHTTPServer server([](const auto&) {
    return vx::testing::HTTPResponse{
        200, {}, R"(<rss xmlns:vx="urn:vellumrix:update:1"><channel><item><vx:version>2.0</vx:version>
                <link>https://example.com/get</link></item></channel></rss>)"};
  });
  const updateengine::FeedEngine::Settings settings{server.url("/feed").toString().toStdString(), "1.0", "Vellumrix"};
  {
    // This driver and engine end with the block, so the second engine can learn of the skip only
    // from what was stored. The driver comes first because the engine refers to it.
    Driver driver;
    updateengine::FeedEngine::Services services;
    services.store = std::make_shared<FileUpdateStore>();
    updateengine::FeedEngine engine(settings, driver, std::move(services));
    checkNow(engine);
    ASSERT_EQ(driver.steps, std::vector<std::string>{"offerFound"});
    driver.reply(updateengine::UpdateReply::skip);
  }
  EXPECT_EQ(FileUpdateStore::defaultFile(), config / "Vellumrix/updates.json");
  EXPECT_EQ(FileUpdateStore().load().skippedVersion, "2.0");
  EXPECT_EQ(vx::testing::readFile(config / "Vellumrix/settings.json"), R"({"settings":{"askingEnabled":true}})");

  Driver driver;
  updateengine::FeedEngine::Services services;
  services.store = std::make_shared<FileUpdateStore>();
  updateengine::FeedEngine engine(settings, driver, std::move(services));
  // The feed still offers 2.0 to a 1.0 program; the stored skip alone turns the offer into "no
  // update".
  checkNow(engine);
  EXPECT_EQ(driver.steps,
            std::vector<std::string>{"noUpdateFound Vellumrix 1.0 is the newest version you haven’t skipped."});
}

TEST(FileUpdateStore, WritesAndReadsBackTheRecord) {
  vx::testing::TempFolder folder;
  // Neither a nor b exists yet, so save() has to create both.
  FileUpdateStore store(folder / "a/b/updates.json");
  const UpdateRecord record{"2.1", Clock::time_point(std::chrono::seconds(1'700'000'000))};
  store.save(record);
  EXPECT_EQ(FileUpdateStore(store.file()).load(), record);
  // Compared as parsed JSON, so spacing and member order don't matter.
  EXPECT_EQ(nlohmann::json::parse(vx::testing::readFile(store.file())),
            nlohmann::json::parse(R"({"skippedVersion":"2.1","lastCheck":1700000000})"));
  // Saving an empty record must clear the earlier values, not leave them in place.
  store.save({});
  EXPECT_EQ(FileUpdateStore(store.file()).load(), UpdateRecord{});
}

TEST(FileUpdateStore, UnreadableFilesAreEmptyAndWrongMembersLeftOut) {
  vx::testing::TempFolder folder;
  const auto file = folder / "updates.json";
  // Each member is judged alone: a bad lastCheck leaves a good skippedVersion standing, but broken
  // JSON loses both. The time limits are those of a signed 64-bit count of nanoseconds, about
  // 9223372036.85 seconds: 9223372036 fits and 9223372037 does not.
  const std::vector<std::pair<std::string, UpdateRecord>> cases = {
      {"", {}},
      {"not json", {}},
      {"[1, 2]", {}},
      {R"({"skippedVersion": 2, "lastCheck": "yesterday"})", {}},
      {R"({"skippedVersion": "3", "lastCheck": true})", {"3", std::nullopt}},
      {R"({"lastCheck": 60})", {std::nullopt, Clock::time_point(std::chrono::seconds(60))}},
      {"{\"skippedVersion\": \"3\"", {}},
      // Times the clock cannot hold are never checked.
      {R"({"skippedVersion": "3", "lastCheck": 9223372036854775807})", {"3", std::nullopt}},
      {R"({"lastCheck": -9223372036854775808})", {}},
      {R"({"lastCheck": 18446744073709551615})", {}},
      {R"({"lastCheck": 9223372036})", {std::nullopt, Clock::time_point(std::chrono::seconds(9223372036))}},
      {R"({"lastCheck": 9223372037})", {}},
      {R"({"lastCheck": -9223372036})", {std::nullopt, Clock::time_point(std::chrono::seconds(-9223372036))}},
  };
  for (const auto& [bytes, record] : cases) {
    SCOPED_TRACE(bytes);
    vx::testing::writeFile(file, bytes);
    EXPECT_EQ(FileUpdateStore(file).load(), record);
  }
  std::filesystem::remove(file);
  // A missing file, and then a folder in its place, must read as empty without throwing.
  EXPECT_EQ(FileUpdateStore(file).load(), UpdateRecord{});
  std::filesystem::create_directory(file);
  EXPECT_EQ(FileUpdateStore(file).load(), UpdateRecord{});
}

TEST(FileUpdateStore, ARecordThatCannotBeWrittenIsKeptForThisRun) {
  vx::testing::TempFolder folder;
  const auto file = folder / "updates.json";
  std::filesystem::create_directory(file);  // a folder where the file should be
  FileUpdateStore store(file);
  const UpdateRecord record{"4", std::nullopt};
  store.save(record);
  // Asked of the same store on purpose: the path holds a folder, so the record can come only from
  // memory.
  EXPECT_EQ(store.load(), record);
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

}  // namespace
}  // namespace vx::platform

// The update check against a loopback server: the HEAD probe's verdicts, feeds that never answer,
// redirects, a second check while one runs, the alerts' texts and the box the user sees; then the
// whole road with the feed engine, the banner, the main window and its menu.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include "TestSupport/LoopbackHTTPServer.h"
#include "TestSupport/ScopedEnv.h"
#include "TestSupport/TempFolder.h"
#include "UpdateBanner/Engine/FeedEngine.h"
#include "UpdateBanner/Engine/ScriptedEngine.h"
#include "UpdateBanner/Engine/StandardDriver.h"
#include "UpdateBanner/UpdateBannerHost.h"
#include "UpdateBanner/UpdateBannerView.h"
#include "Vellumrix/BuildSettings.h"
#include "Vellumrix/Shell/AppCommands.h"
#include "Vellumrix/Shell/ProgramBundle.h"
#include "Vellumrix/Shell/Scenes.h"
#include "Vellumrix/Shell/Updater.h"
#include "Vellumrix/Views/WindowOpening.h"
#include "Vellumrix/tests/Model/support/ModelTestSupport.h"

namespace vx::shell {
namespace {

using namespace std::chrono_literals;

// How long a probe may take to end on a loaded machine under the sanitizers: longer than its own
// 15 s bound, so that only the bound decides a time-out.
constexpr int patience = 60'000;
using testing::HTTPRequest;
using testing::HTTPResponse;
using testing::LoopbackHTTPServer;
using Result = Updater::ProbeResult;
using Steps = std::vector<std::string>;

// An answer with this status and these headers, nothing else.
HTTPResponse answering(int status, QList<QPair<QByteArray, QByteArray>> headers = {}) {
  // The members not set here keep their defaults, so a test that wants a silent or trickling
  // answer sets that on the returned value.
  HTTPResponse response;
  response.status = status;
  response.headers = std::move(headers);
  return response;
}

// Both titles hold a typographic apostrophe, so they are several bytes in UTF-8 there. QString
// decodes a plain char pointer as UTF-8, which is what makes the comparisons below hold.
constexpr char upToDateTitle[] = "You’re up to date";
constexpr char failedTitle[] = "Couldn’t check for updates";

// The program's facts while a test runs, the user's before it back after.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this a proxy set for the application could take the loopback requests, and the
    // server's request counts would be wrong.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // Read before the next line replaces it; TearDown puts this copy back.
    saved_ = sillwork::MainBundle::main();
    sillwork::MainBundle::setMain(programBundle());
    // The callback is global and holds this fixture's pointer, so TearDown has to replace it
    // before the fixture dies.
    views::setActivation([this] { steps.push_back("activate"); });
  }
  void TearDown() override {
    // First, and by hand: the updater's callbacks write to steps, alerts and networksMade, which
    // are declared after it and so would be destroyed before it.
    updater.reset();
    views::setActivation([] {});
    sillwork::MainBundle::setMain(saved_);
  }

  // An updater over the scripted engine with this feed address; alerts and checks written down.
  void make(std::optional<QUrl> address, std::chrono::milliseconds bound = Updater::probeTimeLimit) {
    Updater::Services services;
    // The address is captured by value because the lambda outlives this call. The engine's
    // ownership goes to the caller; the fixture keeps only a borrowed pointer, good for as long as
    // that engine lives.
    services.controller.makeEngine = [this, address](updateengine::UpdateUserDriver& driver, void*) {
      auto made = std::make_unique<updateengine::ScriptedEngine>(driver);
      made->setFeedAddress(address);
      made->onCheck([this] { steps.push_back("engine check"); });
      engine = made.get();
      return made;
    };
    services.presentAlert = [this](const QString& title, const QString& message) {
      // Notes whether the check still counted as running when the alert came up. The expected
      // "after checking" pins the order: the updater leaves its checking state first, then shows
      // the alert.
      steps.push_back(std::string("alert ") + (updater->checking() ? "while checking" : "after checking"));
      alerts.emplace_back(title, message);
    };
    services.makeNetwork = [this] {
      // The count shows when a manager is made and whether it is reused: one for a whole table of
      // probes, none where there is no address to probe.
      ++networksMade;
      return std::make_unique<QNetworkAccessManager>();
    };
    services.probeBound = bound;
    // On a repeated call the new updater is built completely before the assignment destroys the
    // old one, so for a moment both refer to the same banner.
    updater = std::make_unique<Updater>(std::move(services), banner);
  }

  // Checks, and waits for the probe's verdict to be acted on.
  void check() {
    updater->checkForUpdates();
    // The wait runs the event loop, which the probe needs to make progress. Callers read alerts
    // and steps straight afterwards, so they rely on the verdict being acted on by the time
    // checking() turns false. A failed assertion leaves only this helper, not the calling test.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !updater->checking(); }, patience));
  }

  // Declared before the updater, which is given a reference to it and so must go first.
  updatebanner::UpdateBanner banner;
  std::unique_ptr<Updater> updater;
  // Borrowed from the current updater; make() points it at the new engine.
  updateengine::ScriptedEngine* engine = nullptr;
  Steps steps;
  std::vector<std::pair<QString, QString>> alerts;
  int networksMade = 0;

 private:
  sillwork::MainBundle saved_;
};

TEST(UpdaterVerdict, StatusTable) {
  // The rows sit on the edges of the ranges: 199 fails and 200 proceeds, 299 proceeds and 300
  // fails. 405 and 501 proceed although they are errors, since they can mean only that the server
  // doesn't do HEAD, and the engine reads with GET. 404 and 410 say there is no feed, which the
  // user sees as being up to date.
  const std::pair<int, Result> cases[] = {
      {200, Result::proceed}, {204, Result::proceed},  {299, Result::proceed},  {405, Result::proceed},
      {501, Result::proceed}, {404, Result::upToDate}, {410, Result::upToDate}, {199, Result::failed},
      {300, Result::failed},  {301, Result::failed},   {403, Result::failed},   {500, Result::failed},
      {503, Result::failed},
  };
  for (const auto& [status, result] : cases) EXPECT_EQ(Updater::verdict(status), result) << status;
}

TEST_F(UpdaterTest, TheFeedsAnswerToHeadDecides) {
  int status = 200;
  // The handler reads status by reference, so one server and one updater serve the whole table
  // while the loop changes the answer between checks.
  LoopbackHTTPServer server([&](const HTTPRequest&) { return answering(status); });
  make(server.url("/feed.xml"));
  struct Case {
    int status;
    Steps steps;
    const char* title;
  };
  // When the engine takes over, the updater neither activates the program nor shows an alert of
  // its own.
  const Steps proceed = {"engine check"};
  // The order counts: the program comes to the front before the box is shown.
  const Steps alert = {"activate", "alert after checking"};
  const Case cases[] = {
      {200, proceed, nullptr},   {204, proceed, nullptr},     {299, proceed, nullptr},     {405, proceed, nullptr},
      {501, proceed, nullptr},   {404, alert, upToDateTitle}, {410, alert, upToDateTitle}, {403, alert, failedTitle},
      {500, alert, failedTitle}, {503, alert, failedTitle},   {300, alert, failedTitle},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.status);
    status = test.status;
    steps.clear();
    alerts.clear();
    check();
    EXPECT_EQ(steps, test.steps);
    // A null title in the table stands for no alert at all.
    EXPECT_EQ(alerts.size(), test.title ? 1u : 0u);
    if (test.title && !alerts.empty()) {
      EXPECT_EQ(alerts.front().first, QString::fromUtf8(test.title));
    }
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().back().method, "HEAD");
    EXPECT_EQ(server.requests().back().path, "/feed.xml");
  }
  // One request per row: a verdict is reached without a retry, and the scripted engine sends
  // nothing itself.
  EXPECT_EQ(server.requests().size(), std::size(cases));
  EXPECT_EQ(networksMade, 1);
  // The engine and its count live through the whole loop, so this is the sum over the table: the
  // five rows 200, 204, 299, 405 and 501.
  EXPECT_EQ(engine->checks(), 5);
}

TEST_F(UpdaterTest, AFeedThatNeverAnswersFailsWithinTheBound) {
  // A port nobody listens on.
  quint16 closedPort = 0;
  {
    // Port 0 lets the system pick a free one. The listener closes at the end of this block, and
    // connections to that port are then refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  // The answer would say "check", if it ever came whole.
  HTTPResponse answer = answering(200);
  LoopbackHTTPServer server([&](const HTTPRequest&) { return answer; });
  HTTPResponse silent = answering(200);
  silent.silent = true;
  // The padding keeps the headers arriving well past the 200 ms bound. Bytes do come in all the
  // while, so this row fails only if the bound covers the whole probe and not just a pause between
  // bytes.
  HTTPResponse trickling = answering(200, {{"X-Padding", QByteArray(4000, 'x')}});
  trickling.trickle = 10ms;
  const std::pair<const char*, std::optional<HTTPResponse>> cases[] = {
      {"refused", std::nullopt}, {"silent", silent}, {"trickling", trickling}};
  for (const auto& [name, response] : cases) {
    SCOPED_TRACE(name);
    QUrl address = server.url("/feed.xml");
    if (!response) address.setPort(closedPort);
    // The refused row has no response and never reaches the server, so the old answer simply
    // stays.
    answer = response.value_or(answer);
    alerts.clear();
    // The bound is handed over at construction, hence a new updater per row. The engine is new as
    // well, so its count of checks starts from zero again.
    make(address, 200ms);
    check();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().first, failedTitle);
    EXPECT_EQ(engine->checks(), 0);
  }
}

TEST_F(UpdaterTest, TheFinalAnswerAfterRedirectsDecidesAndEveryRequestIsHead) {
  LoopbackHTTPServer server([](const HTTPRequest& request) {
    // A 301 as the final status would give the failed title; the up-to-date title below can come
    // only from the 404 behind the redirect.
    if (request.path == "/feed.xml") return answering(301, {{"Location", "/moved.xml"}});
    return answering(404);
  });
  make(server.url("/feed.xml"));
  check();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.front().first, upToDateTitle);
  ASSERT_EQ(server.requests().size(), 2u);
  for (const auto& request : server.requests()) EXPECT_EQ(request.method, "HEAD");
  EXPECT_EQ(server.requests().back().path, "/moved.xml");
}

TEST_F(UpdaterTest, AFeedThatRedirectsToItselfIsLeftAfterFiveRedirects) {
  // The same 301 comes back for whatever is asked, so the probe must end by itself. The number of
  // requests shows that the redirect limit ended it and not the time bound.
  LoopbackHTTPServer server([](const HTTPRequest&) { return answering(301, {{"Location", "/feed.xml"}}); });
  make(server.url("/feed.xml"));
  check();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.front().first, failedTitle);
  EXPECT_EQ(server.requests().size(), 6u) << "the request and five redirects, as the engine's own read";
}

TEST_F(UpdaterTest, ASecondCheckWhileTheFirstRunsIsIgnored) {
  // The first check runs until the server answers, however slow the machine.
  HTTPResponse response;
  response.silent = true;
  LoopbackHTTPServer server([&](const HTTPRequest&) { return response; });
  make(server.url("/feed.xml"));
  updater->checkForUpdates();
  // Waits until the first request has really arrived, so the second call falls in the middle of a
  // running probe.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, patience));
  EXPECT_TRUE(updater->checking());
  updater->checkForUpdates();
  // Replaced before the held request is released. The fresh response is also no longer silent, so
  // the check at the end of the test is answered without another release.
  response = answering(404);
  server.answerHeld();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !updater->checking(); }, patience));
  // Counted after the first check has ended, so this also shows that the second call was dropped
  // and not queued for later.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(alerts.size(), 1u);
  // Once its alert is over, a new check probes again.
  check();
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(UpdaterTest, WithoutAnAddressTheEngineChecksAtOnceAndNothingTouchesTheNetwork) {
  make(std::nullopt);
  // Called directly and not through check(): the expectations follow without the event loop
  // running, so the engine must be asked within this very call.
  updater->checkForUpdates();
  EXPECT_EQ(steps, Steps{"engine check"});
  EXPECT_FALSE(updater->checking());
  EXPECT_EQ(networksMade, 0);
  EXPECT_EQ(&updater->controller().updater(), engine);
  EXPECT_EQ(engine->starts(), 1);
}

TEST_F(UpdaterTest, TheProgramsEngineWithoutABuiltInAddressMakesNoTrafficAndSaysWhy) {
  if (!std::string_view(vx::build::updateFeedURL).empty()) GTEST_SKIP() << "this build checks a feed";
  // The update state would be read from the user's folder: a private one stands in.
  testing::TempFolder config;
  // Set before the updater is built, so that its engine already sees the private folder, and
  // undone only when the test ends.
  const testing::ScopedEnv configHome("XDG_CONFIG_HOME", config.path().c_str());
  // Neither an engine maker nor an alert presenter is set, so the updater works with its own
  // defaults here; only the network is watched.
  Updater::Services services;
  services.makeNetwork = [this] {
    ++networksMade;
    return std::make_unique<QNetworkAccessManager>();
  };
  updater = std::make_unique<Updater>(std::move(services), banner);
  EXPECT_EQ(updater->controller().updater().feedAddress(), std::nullopt);
  updater->checkForUpdates();
  EXPECT_FALSE(updater->checking());
  // A cast to a reference throws if the driver is of another type, so the test fails here instead
  // of going on with a null pointer.
  auto& standard = dynamic_cast<updateengine::StandardDriver&>(updater->controller().userDriver().standard());
  ASSERT_NE(standard.window(), nullptr);
  QStringList texts;
  for (auto* label : standard.window()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(
      texts.contains("This copy of Vellumrix doesn’t check for updates itself. New versions come from "
                     "wherever you installed it."))
      << texts.join(" | ").toStdString();
  standard.dismissInstallation();
  // Destroyed before the last two expectations, so that a request or a file written during its
  // destruction would be caught too.
  updater.reset();
  EXPECT_EQ(networksMade, 0);
  EXPECT_TRUE(std::filesystem::is_empty(config.path()));
}

TEST_F(UpdaterTest, AlertTextsNameTheProgramFromItsBundle) {
  struct Case {
    // The display name wins over the name, and "This app" stands in when both are missing. Only a
    // missing value falls through: an empty display name is used as it is, which gives the leading
    // blank in the fourth row. A missing version becomes empty text and leaves two blanks in a
    // row.
    std::optional<std::string> displayName, name, version;
    const char* upToDate;
    const char* failed;
  };
  const Case cases[] = {
      {"Vellumrix Pro", "Vellumrix", "2.3",
       "Vellumrix Pro 2.3 is the newest version. Vellumrix Pro checks for updates on its own and will let you know "
       "when there’s a new one.",
       "Check your internet connection and try again. Vellumrix Pro also checks on its own about once a day."},
      {std::nullopt, "Vellumrix", "2.3",
       "Vellumrix 2.3 is the newest version. Vellumrix checks for updates on its own and will let you know when "
       "there’s a new one.",
       "Check your internet connection and try again. Vellumrix also checks on its own about once a day."},
      {std::nullopt, std::nullopt, "2.3",
       "This app 2.3 is the newest version. This app checks for updates on its own and will let you know when "
       "there’s a new one.",
       "Check your internet connection and try again. This app also checks on its own about once a day."},
      {"", "Vellumrix", "2.3",
       " 2.3 is the newest version.  checks for updates on its own and will let you know when there’s a new one.",
       "Check your internet connection and try again.  also checks on its own about once a day."},
      {std::nullopt, "Vellumrix", std::nullopt,
       "Vellumrix  is the newest version. Vellumrix checks for updates on its own and will let you know when "
       "there’s a new one.",
       "Check your internet connection and try again. Vellumrix also checks on its own about once a day."},
  };
  int status = 404;
  LoopbackHTTPServer server([&](const HTTPRequest&) { return answering(status); });
  make(server.url("/feed.xml"));
  for (const auto& test : cases) {
    sillwork::MainBundle bundle = programBundle();
    bundle.displayName = test.displayName;
    bundle.name = test.name;
    bundle.shortVersion = test.version;
    // Changed while the same updater lives on, so the texts must be put together from the bundle
    // when an alert is due, not once at construction.
    sillwork::MainBundle::setMain(bundle);
    alerts.clear();
    // 404 first and 500 second, so alerts[0] is the up-to-date text and alerts[1] the failure.
    status = 404;
    check();
    status = 500;
    check();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], std::pair(QString(upToDateTitle), QString(test.upToDate)));
    EXPECT_EQ(alerts[1], std::pair(QString(failedTitle), QString(test.failed)));
  }
}

TEST_F(UpdaterTest, TheAlertIsAModalBoxOfPlainTextWithOneOK) {
  bool seen = false;
  // Queued before the box opens, because presentModalAlert returns only once the box is closed.
  // The timer fires inside the box's own event loop, where the box is the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // A failed assertion in the lambda leaves only the lambda; this flag tells the test that the
    // box was found.
    seen = true;
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->windowTitle(), "Vellumrix") << "not the executable's name";
    // The tags must come back as typed, and the labels below must be plain text, so that markup in
    // a message is shown and not interpreted.
    EXPECT_EQ(box->text(), "<b>Title</b>");
    EXPECT_EQ(box->informativeText(), "A <i>message</i>.");
    for (auto* label : box->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
      }
    }
    const auto buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), "OK");
    // Closes the box, which lets the blocked call below return.
    QTest::mouseClick(buttons.front(), Qt::LeftButton);
  });
  Updater::presentModalAlert("<b>Title</b>", "A <i>message</i>.");
  EXPECT_TRUE(seen);
  // A picture for people to look at, of the real one as it reads.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    const QDir folder(QDir::current().filePath("screenshots"));
    EXPECT_TRUE(folder.mkpath(".") && box->grab().save(folder.filePath("update-check-up-to-date.png")));
    box->accept();
  });
  Updater::presentModalAlert(upToDateTitle,
                             "Vellumrix 0.1.0 is the newest version. Vellumrix checks for updates on its own and will "
                             "let you know when there’s a new one.");
  EXPECT_TRUE(seen);
}

// --- The whole road: the feed engine on loopback, the real banner, main window and menu ---------

std::string feed() {
  // The XML declaration has to be the very first thing in a document, so the raw string starts
  // with it and has no line break before it. Version 9.0 lies above the 1.0 the engine is given as
  // its own, which makes this item an update.
  return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:vx="urn:vellumrix:update:1"><channel><item>
<vx:version>9.0</vx:version><description format="text">Faster tables.</description>
<link>https://example.com/vellumrix/download</link></item></channel></rss>)";
}

// A timer the test fires by hand.
struct HandTimer : updateengine::UpdateTimer {
  std::function<void()> fire;
  // The delay is dropped and nothing runs by itself. A set fire means the timer is armed, and a
  // null one means it was stopped or never started.
  void start(std::chrono::milliseconds, std::function<void()> f) override { fire = std::move(f); }
  void stop() override { fire = nullptr; }
};

TEST_F(UpdaterTest, AnUpdateFromFeedToBarAndFromMenuToTheStandardWindow) {
  // HEAD gets the same 200 as GET, so the menu's probe proceeds to the engine.
  LoopbackHTTPServer server([](const HTTPRequest&) {
    return HTTPResponse{200, {{"Content-Type", "application/rss+xml"}}, QByteArray::fromStdString(feed())};
  });
  // The engine reads this variable by reference, so the test moves time on by adding to it. That
  // reference is one reason why the updater must go before this function ends.
  auto clock = std::chrono::system_clock::now();
  HandTimer* timer = nullptr;
  std::vector<QUrl> opened;
  Updater::Services services;
  services.controller.makeEngine = [&](updateengine::UpdateUserDriver& driver, void*) {
    updateengine::FeedEngine::Services engineServices;
    auto hand = std::make_unique<HandTimer>();
    // The raw pointer is taken before the move; the engine's services own the timer from then on.
    timer = hand.get();
    engineServices.timer = std::move(hand);
    engineServices.now = [&] { return clock; };
    engineServices.openURL = [&](const QUrl& url) { opened.push_back(url); };
    return std::make_unique<updateengine::FeedEngine>(
        updateengine::FeedEngine::Settings{server.url("/feed.xml").toString().toStdString(), "1.0", "Vellumrix"},
        driver, std::move(engineServices));
  };
  updater = std::make_unique<Updater>(std::move(services), banner);

  testing::ModelHarness harness;
  AppCommands::Hooks hooks;
  hooks.checkForUpdates = [this] { updater->checkForUpdates(); };
  AppCommands commands(*harness.model, hooks);
  Scenes scenes(*harness.model, [&](QMainWindow* window, std::string_view) { commands.installMenuBar(window); });
  QPointer<QMainWindow> main = scenes.open("main");
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));

  // The scheduled check, a minute after the start, finds 9.0: the bar comes onto the main window.
  ASSERT_TRUE(timer && timer->fire);
  // Time moves first and the timer fires after, so an engine that looks at the clock finds the
  // minute passed.
  clock += 61s;
  // The slot is emptied before the call, so the callback may arm the timer again without
  // overwriting the function that is just running.
  std::exchange(timer->fire, nullptr)();
  ASSERT_TRUE(QTest::qWaitFor([&] { return banner.offer().has_value(); }, patience));
  EXPECT_EQ(banner.host().window(), main);
  EXPECT_EQ(banner.offer()->version, "9.0");
  EXPECT_EQ(banner.offer()->notes, "Faster tables.");

  // Install opens the download page; the bar goes.
  QTest::mouseClick(banner.host().view()->button(updatebanner::UpdateBannerAction::install), Qt::LeftButton);
  // The address is only written down by the openURL hook, so no browser starts.
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://example.com/vellumrix/download")});
  EXPECT_FALSE(banner.offer().has_value());
  EXPECT_EQ(banner.host().window(), nullptr);

  // The menu's check: HEAD, then the engine's GET, then the offer in the engine's own window.
  QAction* check = nullptr;
  // The entry is looked up by its text in the first menu, so moving it to another menu or
  // rewording it breaks the test here.
  for (QAction* action : main->menuBar()->actions().front()->menu()->actions()) {
    if (action->text() == "Check for Updates…") check = action;
  }
  ASSERT_NE(check, nullptr);
  check->trigger();
  auto& standard = dynamic_cast<updateengine::StandardDriver&>(updater->controller().userDriver().standard());
  const QString heading = "A new version of Vellumrix is available";
  // Waits for the heading and not just for a window, and asks for the window anew on each poll,
  // since it may be missing at first or show something else before the offer.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QWidget* window = standard.window();
        if (!window) return false;
        for (auto* label : window->findChildren<QLabel*>()) {
          if (label->text() == heading) return true;
        }
        return false;
      },
      patience));
  std::vector<QByteArray> methods;
  for (const auto& request : server.requests()) methods.push_back(request.method);
  // The scheduled check goes straight to GET, without a probe; only the check from the menu sends
  // HEAD first.
  EXPECT_EQ(methods, (std::vector<QByteArray>{"GET", "HEAD", "GET"}));
  // An offer the user asked for stays in the standard window and doesn't bring the bar back.
  EXPECT_FALSE(banner.offer().has_value());

  standard.dismissInstallation();
  // The window goes while the scenes, commands and model it was opened with are still alive. The
  // updater follows by hand because its engine's hooks refer to this function's clock and opened,
  // which would be gone by TearDown.
  delete main;
  updater.reset();
}

}  // namespace
}  // namespace vx::shell

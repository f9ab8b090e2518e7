// The controller and the banner's user driver over the scripted engine, with the real banner and
// host, a standard driver that records what reaches it, and offscreen windows: where offers go,
// what the bar offers, what each choice answers, and what is passed through untouched.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <sstream>

#include "Sillwork/MainBundle.h"
#include "UpdateBanner/Engine/ScriptedEngine.h"
#include "UpdateBanner/Engine/UpdaterWindowMark.h"
#include "UpdateBanner/UpdateBannerController.h"
#include "UpdateBanner/UpdateBannerHost.h"
#include "UpdateBanner/UpdateBannerView.h"
#include "support/BannerFixture.h"

namespace updatebanner::testing {
namespace {

using namespace updateengine;
using Action = UpdateBannerAction;
using Choice = UpdateBannerChoice;
using Stage = UpdateBannerStage;
using Steps = std::vector<std::string>;
using Calls = std::vector<int>;

// The standard driver's part, written down: each step with its values, the last offer, and the
// last action handed over, ready to be called as the standard windows would.
struct RecordingStandard : UpdateUserDriver {
  // One entry per call, in order, written as the name and the value, such as "installing true".
  // Tests compare the whole list, so an extra call fails as surely as a missing one.
  Steps steps;
  std::optional<UpdateItem> item;
  // Kept apart from lastAction because the test picks the answer to an offer itself.
  ReplyAction reply;
  // Actions of different signatures are wrapped to take no arguments, so a single loop can call
  // any of them.
  std::function<void()> lastAction;
  // A window of the engine, put back in a corner at each centring step.
  QWidget* window = nullptr;

  void note(const std::string& step) { steps.push_back(step); }
  template <typename Value>
  void note(const std::string& step, const Value& value) {
    std::ostringstream text;
    // boolalpha makes a bool read "true" or "false" instead of 1 or 0. Other types print as usual,
    // so 0.25 gives "0.25".
    text << step << " " << std::boolalpha << value;
    steps.push_back(text.str());
  }
  void cornered(const std::string& step) {
    note(step);
    // Moving the window after the step is noted undoes earlier centring. A window found centred
    // afterwards was therefore centred after this call.
    if (window) window->move(0, 0);
  }

  void offerFound(const UpdateItem& i, const UpdateState&, ReplyAction r) override {
    note("offerFound", i.displayVersion);
    item = i;
    reply = std::move(r);
  }
  bool answersUpdateInFocus() const override { return true; }
  void updateInFocus() override { note("updateInFocus"); }
  void dismissInstallation() override { note("dismissInstallation"); }
  void downloadStarted(CancelAction cancel) override {
    cornered("downloadStarted");
    lastAction = cancel;
  }
  void extractionStarted() override { cornered("extractionStarted"); }
  void readyToInstall(ReplyAction r) override {
    cornered("readyToInstall");
    // The reply needs an answer, and install is fixed here; calling lastAction passes it on.
    lastAction = [r] { r(UpdateReply::install); };
  }
  void permissionRequested(const PermissionRequest&, PermissionReplyAction r) override {
    note("permissionRequested");
    // Permission is granted, which the scripted engine records as 1.
    lastAction = [r] { r({true}); };
  }
  void userCheckStarted(CancelAction cancel) override {
    note("userCheckStarted");
    lastAction = cancel;
  }
  void releaseNotesLoaded(const std::string& data) override { note("releaseNotesLoaded", data); }
  void releaseNotesFailed(const UpdateError& error) override { note("releaseNotesFailed", error.message); }
  void noUpdateFound(const UpdateError& error, AcknowledgeAction acknowledge) override {
    note("noUpdateFound", error.message);
    lastAction = acknowledge;
  }
  void updaterError(const UpdateError& error, AcknowledgeAction acknowledge) override {
    note("updaterError", error.message);
    lastAction = acknowledge;
  }
  void downloadLengthExpected(std::uint64_t bytes) override { note("downloadLengthExpected", bytes); }
  void downloadDataReceived(std::uint64_t bytes) override { note("downloadDataReceived", bytes); }
  void extractionProgress(double fraction) override { note("extractionProgress", fraction); }
  void installing(bool terminated, RetryAction retry) override {
    note("installing", terminated);
    lastAction = retry;
  }
  void installedAndRelaunched(bool relaunched, AcknowledgeAction acknowledge) override {
    note("installedAndRelaunched", relaunched);
    lastAction = acknowledge;
  }
};

UpdateItem item(std::string version = "2.4") {
  UpdateItem made;
  // Copied here and moved on the next line; the other way round the internal version would be
  // taken from an emptied string.
  made.version = version;
  made.displayVersion = std::move(version);
  made.downloadPage = "https://example.com/get";
  return made;
}

// Builds a controller over a scripted engine and a recording standard driver before each test. The
// raw pointers below look into objects the controller owns.
class ControllerTest : public BannerTest {
 protected:
  void SetUp() override {
    // The base comes first because make() needs its banner.
    BannerTest::SetUp();
    make();
  }
  void TearDown() override {
    // The controller refers to the banner, so it goes before the base takes the fixture down.
    controller.reset();
    BannerTest::TearDown();
  }

  // Replaces the controller together with its engine and recorder. Pointers to the earlier ones
  // are dead after this, and logged keeps its lines from before.
  void make(bool starting = true, std::optional<std::string> startError = std::nullopt) {
    controller.reset();
    auto recording = std::make_unique<RecordingStandard>();
    // Taken before the ownership moves into the controller's services.
    standard = recording.get();
    auto factory = [this, startError](UpdateUserDriver& driver, void* updaterDelegate) {
      auto made = std::make_unique<ScriptedEngine>(driver);
      // Set before the engine is handed over, because the controller starts it during its own
      // construction.
      if (startError) made->failStartWith(*startError);
      engine = made.get();
      delegateSeen = updaterDelegate;
      return made;
    };
    // The marker's address stands for the delegate, and each log line is collected for comparison.
    controller = std::make_unique<UpdateBannerController>(
        starting, &delegateMarker, *banner,
        UpdateBannerController::Services{factory, std::move(recording),
                                         [this](const std::string& line) { logged.push_back(line); }});
  }

  UpdateBannerUserDriver& driver() { return controller->userDriver(); }

  // A main window whose frame is exactly this rectangle, shown and activated.
  QMainWindow* showMainWindowAt(QRect frame) {
    QMainWindow* window = showMainWindow(frame.size());
    // The first size was for the content, so the frame came out larger. If the frame adds 4 by 30,
    // a wanted 801 by 600 leaves 797 by 570 for the content.
    window->resize(frame.size() - (window->frameGeometry().size() - window->size()));
    window->move(frame.topLeft());
    EXPECT_EQ(window->frameGeometry(), frame);
    return window;
  }

  // A visible window of the engine whose frame is this size.
  QWidget* showEngineWindow(QSize size) {
    auto* window = new QWidget;
    // The mark identifies the window as one of the engine's, which the centring step looks for.
    updateengine::markUpdaterWindow(window);
    window->resize(size);
    window->show();
    // The frame's margins are known once the window is shown, so the size is corrected after that.
    window->resize(size - (window->frameGeometry().size() - window->size()));
    // From here on the recorder puts this window in the corner at each centring step.
    standard->window = window;
    return window;
  }

  // The bar's buttons shown, left to right.
  std::vector<QString> barButtons() {
    std::vector<QPushButton*> buttons;
    for (auto* button : banner->host().view()->findChildren<QPushButton*>()) {
      // Buttons of the previous offer are hidden at once but deleted later. They can still be
      // children of the bar and must not be counted.
      if (!button->isHidden()) buttons.push_back(button);
    }
    // Children come in order of creation, so the position gives the order a user sees. The layout
    // has to be done before this is called.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    std::vector<QString> names;
    for (auto* button : buttons) names.push_back(button->text());
    return names;
  }

  // Goes through a real mouse click, so the button's connection is tested too. A failed assertion
  // here ends this helper, not the calling test.
  void click(Action action) {
    UpdateBannerView* view = banner->host().view();
    ASSERT_NE(view, nullptr);
    QPushButton* button = view->button(action);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Only its address is used, to check that the delegate arrives unchanged.
  int delegateMarker = 0;
  void* delegateSeen = nullptr;
  Steps logged;
  std::unique_ptr<UpdateBannerController> controller;
  // Not owned, and replaced with each make().
  ScriptedEngine* engine = nullptr;
  RecordingStandard* standard = nullptr;
};

TEST_F(ControllerTest, StartsTheEngineWithTheDelegateAndLogsOneLineWhenItCannot) {
  EXPECT_EQ(engine->starts(), 1);
  EXPECT_EQ(delegateSeen, &delegateMarker);
  EXPECT_TRUE(logged.empty());
  // With starting off the engine is created but not started.
  make(false);
  EXPECT_EQ(engine->starts(), 0);

  make(true, "the feed address is not https");
  EXPECT_EQ(logged, Steps{"UpdateBannerController: the updater failed to start: the feed address is not https"});
  // The controller stays: checks still reach the engine, offers still reach the driver.
  controller->checkForUpdates();
  controller->checkForUpdates();
  // A failed start does not block later checks; both get through.
  EXPECT_EQ(engine->checks(), 2);
  EXPECT_EQ(&controller->updater(), engine);
  // Neither the checks nor the failed start add a second line.
  EXPECT_EQ(logged.size(), 1u);
}

TEST_F(ControllerTest, RoutesEachOfferToTheBarOrTheStandardWindow) {
  // The defaults describe a plain background offer with the banner enabled and a window present.
  // Each row names only what differs, so it tests one condition at a time, except the last, which
  // needs two.
  struct Case {
    const char* name;
    bool userInitiated = false, critical = false, informationOnly = false;
    bool enabled = true, window = true, attaches = true;
    bool toBar;
    std::optional<QString> badge;
  };
  const Case cases[] = {
      {.name = "a plain background offer", .toBar = true, .badge = "1"},
      {.name = "user-initiated", .userInitiated = true, .toBar = false, .badge = std::nullopt},
      {.name = "critical", .critical = true, .toBar = false, .badge = "1"},
      {.name = "information only", .informationOnly = true, .toBar = false, .badge = "1"},
      {.name = "banner disabled", .enabled = false, .toBar = false, .badge = "1"},
      {.name = "no eligible window", .window = false, .toBar = false, .badge = "1"},
      {.name = "a banner that places itself nowhere", .window = false, .attaches = false, .toBar = true, .badge = "1"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Rows without a window leave this null, which also suits the comparison for the banner that
    // attaches nowhere.
    QMainWindow* window = test.window ? showMainWindow() : nullptr;
    banner->isEnabled = test.enabled;
    banner->attachesToWindows = test.attaches;
    UpdateItem offered = item();
    offered.critical = test.critical;
    offered.informationOnly = test.informationOnly;
    // Returns the index of the reply action, through which the engine tells later how often and
    // with what it was called.
    const std::size_t reply = engine->presentOffer(offered, {test.userInitiated, 0});

    EXPECT_EQ(driver().held().has_value(), test.toBar);
    EXPECT_EQ(banner->offer().has_value(), test.toBar);
    EXPECT_EQ(banner->host().window(), test.toBar ? window : nullptr);
    // An offer takes one way only: the bar's rows leave the standard driver without a call.
    EXPECT_EQ(standard->steps, test.toBar ? Steps{} : Steps{"offerFound 2.4"});
    // Background offers set the badge on either way; only the user's own check leaves it empty.
    EXPECT_EQ(tile->badgeLabel(), test.badge);
    // The standard window answers with the engine's own action.
    if (!test.toBar) {
      standard->reply(UpdateReply::later);
      // Answers are recorded as numbers: skip is 0, install 1 and later 2.
      EXPECT_EQ(engine->action(reply).calls, Calls{2});
    }

    // Ends the row's offer, so that no held offer or badge reaches the next one.
    engine->dismissInstallation();
    EXPECT_EQ(tile->badgeLabel(), std::nullopt);
    standard->steps.clear();
    // Must go before the next row, which may need the program to have no window.
    delete window;
    banner->isEnabled = true;
    banner->attachesToWindows = true;
  }
}

TEST_F(ControllerTest, MakesTheBarsOfferFromTheItemAndItsState) {
  // The main bundle is shared by the whole process, so it is saved here and put back at the end
  // for the tests that follow.
  const sillwork::MainBundle saved = sillwork::MainBundle::main();
  sillwork::MainBundle bundle = saved;
  bundle.displayName = "Vellumrix";
  bundle.shortVersion = "2.3";
  sillwork::MainBundle::setMain(bundle);

  // The internal version differs from the displayed one, so the offer's "2.4" proves which of them
  // is used.
  UpdateItem full = item("2.4.1");
  full.displayVersion = "2.4";
  // A description without a stated format is read as HTML: the list item becomes a bullet and the
  // entity a plain ampersand.
  full.description = "<ul><li>Faster &amp; smaller</li></ul>";
  full.releaseNotesLink = "https://example.com/notes/2.4";
  full.fullReleaseNotesLink = "https://example.com/notes";
  EXPECT_EQ(UpdateBannerUserDriver::makeOffer(full, {false, 0}),
            (UpdateBanner::Offer{"Vellumrix", "2.4", "2.3", "• Faster & smaller", QUrl("https://example.com/notes/2.4"),
                                 Stage::notDownloaded}));

  struct Case {
    int stage;
    Stage expected;
  };
  // The values 3 and -1 lie outside the known stages and fall back to not downloaded.
  for (const Case test : {Case{0, Stage::notDownloaded}, Case{1, Stage::downloaded}, Case{2, Stage::installing},
                          Case{3, Stage::notDownloaded}, Case{-1, Stage::notDownloaded}}) {
    EXPECT_EQ(UpdateBannerUserDriver::makeOffer(full, {false, test.stage}).stage, test.expected) << test.stage;
  }

  UpdateItem plain = item();
  plain.description = "  <b>kept</b> as written\n";
  // Marked as text, the description keeps its tags, and only the space around it is trimmed.
  plain.descriptionFormat = "text";
  plain.fullReleaseNotesLink = "https://example.com/notes";
  bundle.shortVersion = std::nullopt;
  sillwork::MainBundle::setMain(bundle);
  const auto offer = UpdateBannerUserDriver::makeOffer(plain, {false, 0});
  EXPECT_EQ(offer.notes, "<b>kept</b> as written");
  EXPECT_EQ(offer.notesURL, QUrl("https://example.com/notes"));  // the full notes when there are no others
  EXPECT_EQ(offer.currentVersion, "");
  // With neither link the offer has no address at all.
  EXPECT_EQ(UpdateBannerUserDriver::makeOffer(item(), {false, 0}).notesURL, std::nullopt);
  sillwork::MainBundle::setMain(saved);
}

TEST_F(ControllerTest, EachChoiceInTheBarAnswersTheEngineOnce) {
  showMainWindow();
  // Each button with the number the engine records for it.
  const std::pair<Action, int> cases[] = {{Action::install, 1}, {Action::later, 2}, {Action::skip, 0}};
  for (const auto& [action, value] : cases) {
    const std::size_t reply = engine->presentOffer(item(), {false, 0});
    click(action);
    EXPECT_EQ(engine->action(reply).calls, Calls{value});
    EXPECT_FALSE(driver().held().has_value());
    EXPECT_FALSE(banner->offer().has_value());
    // A second choice finds nothing held.
    driver().handleChoice(Choice::install);
    banner->dismiss(Choice::later);
    EXPECT_EQ(engine->action(reply).calls, Calls{value});
    nextTurn();
  }
  // Choices made in the bar never show the offer in the standard driver.
  EXPECT_TRUE(standard->steps.empty());
}

TEST_F(ControllerTest, TheFullWindowTakesTheOfferWithTheSameReplyAndFocusesIt) {
  showMainWindow();
  const std::size_t reply = engine->presentOffer(item(), {false, 0});
  banner->dismiss(Choice::showFullWindow);
  // The order counts: the standard window gets the offer before it is asked to focus it.
  EXPECT_EQ(standard->steps, (Steps{"offerFound 2.4", "updateInFocus"}));
  // Handing the offer over is no answer. The engine goes on waiting until the standard window
  // replies.
  EXPECT_EQ(engine->action(reply).calls, Calls{});
  standard->reply(UpdateReply::install);
  EXPECT_EQ(engine->action(reply).calls, Calls{1});
  // An install chosen in the standard window leaves no frame, since only Install in the bar stores
  // one.
  EXPECT_EQ(driver().installFrame(), std::nullopt);
}

TEST_F(ControllerTest, FocusWhileHeldMovesTheOfferToTheStandardWindow) {
  showMainWindow();
  // Nothing held: the standard driver focuses whatever it shows.
  EXPECT_TRUE(engine->focusUpdate());
  EXPECT_EQ(standard->steps, Steps{"updateInFocus"});
  // Emptied so that the comparison below covers only the calls made for the held offer.
  standard->steps.clear();

  const std::size_t reply = engine->presentOffer(item(), {false, 0});
  ASSERT_NE(banner->host().window(), nullptr);
  // Focus dismisses the bar with the full window choice, which leads to the same two calls as
  // choosing it there.
  EXPECT_TRUE(engine->focusUpdate());
  EXPECT_FALSE(banner->offer().has_value());
  EXPECT_EQ(banner->host().window(), nullptr);
  EXPECT_FALSE(driver().held().has_value());
  EXPECT_EQ(standard->steps, (Steps{"offerFound 2.4", "updateInFocus"}));
  // The reply handed over is still the engine's own and takes the answer.
  standard->reply(UpdateReply::skip);
  EXPECT_EQ(engine->action(reply).calls, Calls{0});
}

TEST_F(ControllerTest, DismissingTheInstallationWhileHeldNeverReplies) {
  QMainWindow* window = showMainWindow();
  // A first offer is shown and dismissed only to give the banner a last frame to compare with
  // later.
  banner->show(makeOffer(), nullptr);
  banner->dismiss(Choice::later);
  const auto frame = banner->lastFrame();
  ASSERT_EQ(frame, window->frameGeometry());

  const std::size_t reply = engine->presentOffer(item(), {false, 0});
  ASSERT_EQ(tile->badgeLabel(), "1");
  // The window moves before the withdrawal, so a frame recorded by mistake at that point would
  // differ from the saved one.
  window->move(30, 30);
  engine->dismissInstallation();
  EXPECT_FALSE(banner->offer().has_value());
  EXPECT_EQ(banner->host().window(), nullptr);
  EXPECT_FALSE(banner->host().isObserving());
  EXPECT_EQ(tile->badgeLabel(), std::nullopt);
  // Withdrawing is not a choice, so the last frame stays that of the earlier dismissal.
  EXPECT_EQ(banner->lastFrame(), frame);
  EXPECT_EQ(engine->action(reply).calls, Calls{});
  // The engine sees its action destroyed although it was never called.
  EXPECT_TRUE(engine->action(reply).released);
  // The standard driver hears of the end even though it never had the offer.
  EXPECT_EQ(standard->steps, Steps{"dismissInstallation"});
  banner->dismiss(Choice::install);  // the bar's handler is gone too
  EXPECT_EQ(engine->action(reply).calls, Calls{});
}

TEST_F(ControllerTest, ASecondBarOfferReplacesTheFirstWhoseReplyIsNeverCalled) {
  showMainWindow();
  const std::size_t first = engine->presentOffer(item("2.4"), {false, 0});
  const std::size_t second = engine->presentOffer(item("2.5"), {false, 0});
  // The first reply is let go as soon as the second offer takes its place, not when the user
  // chooses.
  EXPECT_TRUE(engine->action(first).released);
  EXPECT_EQ(banner->offer()->version, "2.5");
  click(Action::later);
  EXPECT_EQ(engine->action(first).calls, Calls{});
  // The click answers the second offer only, with later as 2.
  EXPECT_EQ(engine->action(second).calls, Calls{2});
}

TEST_F(ControllerTest, AfterInstallTheEnginesWindowsAreCentredOverTheBarsWindow) {
  // The odd width makes the centred position end in a half, 300.5, which has to become 301.
  showMainWindowAt(QRect(100, 100, 801, 600));
  QWidget* engineWindow = showEngineWindow({400, 200});
  const std::size_t reply = engine->presentOffer(item(), {false, 0});
  click(Action::install);
  EXPECT_EQ(engine->action(reply).calls, Calls{1});
  // The whole window's frame is kept, not the bar's own rectangle.
  EXPECT_EQ(driver().installFrame(), QRect(100, 100, 801, 600));

  // Each step reaches the standard driver first (which puts the window in a corner), then the
  // window is centred: (100 + 400.5 - 200, 100 + 300 - 100), halves away from zero.
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"downloadStarted", [&] { engine->downloadStarted(); }},
      {"extractionStarted", [&] { engine->extractionStarted(); }},
      {"readyToInstall", [&] { engine->readyToInstall(); }},
  };
  for (const auto& [name, step] : steps) {
    // Emptied per step, so each comparison shows that the step was passed on exactly once.
    standard->steps.clear();
    step();
    EXPECT_EQ(standard->steps, Steps{name});
    // The recorder left the window at (0, 0), so this position can only come from centring after
    // the standard driver's call.
    EXPECT_EQ(engineWindow->frameGeometry(), QRect(301, 300, 400, 200)) << name;
  }

  // After Later, or once the engine ends the installation, nothing is centred.
  const std::vector<std::pair<std::string, std::function<void()>>> endings = {
      {"later", [&] { click(Action::later); }},
      {"dismissed",
       [&] {
         // Install stores a frame first, so this ending shows that dismissing clears it.
         click(Action::install);
         engine->dismissInstallation();
       }},
  };
  for (const auto& [ending, end] : endings) {
    // Each ending begins with a new offer. The first one also starts with the frame left from the
    // Install above.
    engine->presentOffer(item(), {false, 0});
    end();
    EXPECT_EQ(driver().installFrame(), std::nullopt) << ending;
    for (const auto& [name, step] : steps) {
      step();
      // The window stays in the corner where the recorder put it.
      EXPECT_EQ(engineWindow->frameGeometry().topLeft(), QPoint(0, 0)) << ending << " " << name;
    }
    nextTurn();
  }
}

TEST_F(ControllerTest, EveryOtherStepReachesTheStandardDriverWithItsValuesAndAction) {
  const UpdateError error{UpdateError::Kind::unreachable, "The update server couldn’t be reached."};
  // One row per forwarded step. The runner returns the index of the action handed over, or nothing
  // for a step that has none.
  struct Case {
    std::string step;
    std::function<std::optional<std::size_t>()> run;
    // Permission records 1 for the grant, and actions without a value record 0.
    Calls calls;  // what calling the handed-over action records
  };
  const Case cases[] = {
      {"permissionRequested", [&] { return engine->permissionRequested({}); }, {1}},
      {"userCheckStarted", [&] { return engine->userCheckStarted(); }, {0}},
      {"releaseNotesLoaded <p>Notes</p>",
       [&] {
         engine->releaseNotesLoaded("<p>Notes</p>");
         return std::optional<std::size_t>();
       },
       {}},
      {"releaseNotesFailed " + error.message,
       [&] {
         engine->releaseNotesFailed(error);
         return std::optional<std::size_t>();
       },
       {}},
      {"noUpdateFound " + error.message, [&] { return engine->noUpdateFound(error); }, {0}},
      {"updaterError " + error.message, [&] { return engine->updaterError(error); }, {0}},
      {"downloadLengthExpected 1048576",
       [&] {
         engine->downloadLengthExpected(1048576);
         return std::optional<std::size_t>();
       },
       {}},
      {"downloadDataReceived 4096",
       [&] {
         engine->downloadDataReceived(4096);
         return std::optional<std::size_t>();
       },
       {}},
      {"extractionProgress 0.25",
       [&] {
         engine->extractionProgress(0.25);
         return std::optional<std::size_t>();
       },
       {}},
      {"installing true", [&] { return engine->installing(true); }, {0}},
      {"installedAndRelaunched false", [&] { return engine->installedAndRelaunched(false); }, {0}},
  };
  for (const auto& test : cases) {
    standard->steps.clear();
    // Cleared so that an action left from the row before cannot pass for this one's.
    standard->lastAction = nullptr;
    const auto action = test.run();
    EXPECT_EQ(standard->steps, Steps{test.step});
    if (!action) continue;
    ASSERT_TRUE(standard->lastAction) << test.step;
    standard->lastAction();
    // Calling the action through the recorder must reach the very action the engine made for this
    // step.
    EXPECT_EQ(engine->action(*action).calls, test.calls) << test.step;
  }
  // None of these steps puts anything in the bar.
  EXPECT_FALSE(banner->offer().has_value());
}

TEST_F(ControllerTest, AChoiceAfterTheDriverIsGoneDoesNothing) {
  showMainWindow();
  // The handler given to the banner here belongs to the driver that is about to go.
  engine->presentOffer(item(), {false, 0});
  make();  // the old controller and its driver go; the banner keeps the offer
  ASSERT_TRUE(banner->offer().has_value());
  // The click runs that handler, whose guarded pointer is null by now, so it must return without
  // touching the driver.
  click(Action::install);
  EXPECT_FALSE(banner->offer().has_value());
  // The banner takes the badge away by itself; no driver is left to do it for this offer.
  EXPECT_EQ(tile->badgeLabel(), std::nullopt);
}

// Offers at every stage, answered in the bar as a user would: the buttons each stage shows, and
// each choice reaching the engine once.
TEST_F(ControllerTest, AScriptedWalkThroughEveryStageAndChoice) {
  showMainWindow({1000, 600});
  struct Case {
    // The number the engine gives for the stage, as stageOf reads it.
    int stage;
    // What’s New is missing from each list because item() carries neither notes nor a link. At
    // stage 2 Skip is gone and Install has its other title.
    std::vector<QString> buttons;
    std::vector<std::pair<Action, int>> choices;
  };
  const Case cases[] = {
      {0, {"Skip This Version", "Later", "Install"}, {{Action::skip, 0}, {Action::later, 2}, {Action::install, 1}}},
      {1, {"Skip This Version", "Later", "Install"}, {{Action::skip, 0}, {Action::later, 2}, {Action::install, 1}}},
      {2, {"Later", "Restart to Update"}, {{Action::later, 2}, {Action::install, 1}}},
  };
  for (const auto& test : cases) {
    // A choice ends the offer, so each one gets a new offer at the same stage.
    for (const auto& [action, value] : test.choices) {
      SCOPED_TRACE(std::to_string(test.stage) + " " + std::to_string(value));
      const std::size_t reply = engine->presentOffer(item(), {false, test.stage});
      // Lets the layout place the new buttons, as barButtons sorts them by position.
      QCoreApplication::processEvents();
      EXPECT_EQ(barButtons(), test.buttons);
      click(action);
      // Exactly one entry: the choice arrived once and with its own value.
      EXPECT_EQ(engine->action(reply).calls, Calls{value});
      EXPECT_FALSE(banner->offer().has_value());
      nextTurn();
    }
  }
  // Through all stages and choices the standard driver was never called.
  EXPECT_TRUE(standard->steps.empty());
}

}  // namespace
}  // namespace updatebanner::testing

// The application around the windows: the delegate's launch, hand-over and reopen, the scenes,
// what a later launch's message does, the quit that waits for an export, and the Qt services.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unicode/locid.h>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "TestSupport/ScopedEnv.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Platform/QtExecutor.h"
#include "Vellumrix/Shell/AppCommands.h"
#include "Vellumrix/Shell/AppDelegate.h"
#include "Vellumrix/Shell/MemoryReturn.h"
#include "Vellumrix/Shell/Scenes.h"
#include "Vellumrix/Shell/SingleInstance.h"
#include "Vellumrix/Shell/Termination.h"
#include "Vellumrix/Shell/VellumrixApp.h"
#include "Vellumrix/Views/MainView.h"
#include "Vellumrix/tests/Model/support/ModelTestSupport.h"
#include "support/Spawn.h"

using namespace vx;
using namespace vx::shell;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// The fixture swaps the two process-wide hooks for recorders, so a test reads what the delegate
// asked of the windows as plain strings: "open main" and then "activate" in the log. Tests that
// need real windows put a `Scenes` behind the hooks themselves.
class Application : public ::testing::Test {
 protected:
  void SetUp() override {
    views::appOpenWindow() = [this](std::string_view id) { log.push_back("open " + std::string(id)); };
    views::setActivation([this] { log.push_back("activate"); });
  }
  void TearDown() override {
    // The recorders capture this fixture and the hooks outlive it, so they are emptied here; left
    // in place, the next caller would write into a destroyed log. The opener can be unset, the
    // activation takes a function that does nothing.
    views::appOpenWindow().reset();
    views::setActivation([] {});
  }

  // The name may hold a folder, as in "many/a.dbf"; that folder has to be created first. The
  // returned path is what the file is opened by.
  fs::path table(const std::string& name, int records = 3) {
    const fs::path path = folder / name;
    vx::testing::writeFile(path, vx::testing::peopleTable(records));
    return path;
  }
  // Names come in the order the model lists its files, so a comparison checks the order as well as
  // the set.
  std::vector<std::string> openNames() const {
    std::vector<std::string> names;
    for (const auto& file : harness.model->files()) names.push_back(fileNameText(file->url()));
    return names;
  }

  // The harness comes first because the delegate and the scenes are built from its model, and
  // being declared first it is destroyed after them.
  vx::testing::ModelHarness harness;
  vx::testing::TempFolder folder;
  AppDelegate delegate{*harness.model};
  Scenes scenes_{*harness.model, {}};
  std::vector<std::string> log;
};

}  // namespace

TEST_F(Application, TheWelcomeSheetShowsOnAFirstLaunchWithNothingOpen) {
  delegate.applicationDidFinishLaunching();
  EXPECT_EQ(harness.model->sheet(), Sheet::welcome);

  // Each further condition gets a model of its own, so the sheet raised above can't be mistaken
  // for one raised here.
  vx::testing::ModelHarness done;
  done.model->setSettings({.onboardingDone = true});
  AppDelegate(*done.model).applicationDidFinishLaunching();
  EXPECT_FALSE(done.model->sheet());

  vx::testing::ModelHarness withFile;
  withFile.openOne(table("a.dbf"));
  AppDelegate(*withFile.model).applicationDidFinishLaunching();
  EXPECT_FALSE(withFile.model->sheet());
}

// Two launches are given paths, one a file and one a folder, and the welcome stays away in both.
// `onboardingDone` stays false, which is why a launch without paths still shows it.
TEST_F(Application, ALaunchThatOpensFilesShowsNoWelcomeAndLeavesItForTheNextLaunch) {
  fs::create_directory(folder / "many");
  table("many/a.dbf");
  for (const std::vector<fs::path>& paths : {std::vector<fs::path>{table("a.dbf")}, {folder / "many"}}) {
    vx::testing::ModelHarness first;
    AppDelegate firstDelegate(*first.model);
    launch(firstDelegate, paths);
    // The program makes its main window after launch: the read or the listing has started.
    EXPECT_EQ(first.executor->pendingBackground(), 1u) << paths.front();
    first.executor->settle();
    EXPECT_FALSE(first.model->sheet()) << paths.front();
    EXPECT_FALSE(first.model->files().empty());
    EXPECT_FALSE(first.model->settings().onboardingDone);
  }
  launch(delegate, {});
  EXPECT_EQ(harness.model->sheet(), Sheet::welcome);
}

// With a delay of d, the closes come at 0 and d/2. At d the first close alone would be due, yet
// nothing is given back; at 3d/2 the second one is due, and a single trim is queued for the
// background.
TEST_F(Application, MemoryGoesBackOnceAWhileAfterTheLastOfARowOfCloses) {
  int trims = 0;
  MemoryReturn memory(*harness.model, [&] { ++trims; });
  ManualExecutor& executor = *harness.executor;
  auto files = harness.open({table("A.DBF"), table("B.DBF"), table("C.DBF")});
  // Twice the delay passes after opening, so a timer started by an open would have run out by now.
  executor.advance(MemoryReturn::delay * 2);
  executor.runBackground();
  EXPECT_EQ(trims, 0) << "opening keeps its memory";
  harness.model->close(files[0]);
  executor.advance(MemoryReturn::delay / 2);
  harness.model->close(files[1]);
  executor.advance(MemoryReturn::delay / 2);
  executor.runBackground();
  EXPECT_EQ(trims, 0) << "a close that follows puts it off";
  executor.advance(MemoryReturn::delay / 2);
  EXPECT_EQ(trims, 0) << "given back off the window's thread";
  executor.runBackground();
  EXPECT_EQ(trims, 1);
  // Settling runs whatever is left; a count still at 1 shows that the first close left no trim of
  // its own behind.
  executor.settle();
  EXPECT_EQ(trims, 1);
}

TEST(WindowPlacement, CentresOverTheMainWindowWhollyOnScreen) {
  const QRect screen(0, 0, 1440, 900);
  // The first case centres 780 × 540 over a window at 220, 120: x = 220 + (1000 − 780) / 2 = 330
  // and y = 120 + (660 − 540) / 2 = 180. Near the edge the same sum gives 1010, 560, which is
  // pulled back to 1440 − 780 = 660 and 900 − 540 = 360.
  struct Case {
    const char* what;
    QSize size;
    QRect over;
    QRect expected;
  } cases[] = {
      {"centred over the main window", {780, 540}, {220, 120, 1000, 660}, {330, 180, 780, 540}},
      {"no main window: over the screen", {780, 540}, {}, {330, 180, 780, 540}},
      {"a window near the edge: pulled on screen", {780, 540}, {900, 500, 1000, 660}, {660, 360, 780, 540}},
      {"taller than the screen: as tall as it", {500, 1100}, {220, 120, 1000, 660}, {470, 0, 500, 900}},
  };
  for (const Case& c : cases) EXPECT_EQ(Scenes::placement(c.size, c.over, screen), c.expected) << c.what;
}

TEST_F(Application, HelpAndSettingsOpenOverTheMainWindowAndComeBackWhereTheyWereLeft) {
  Scenes scenes(*harness.model, {});
  QMainWindow* main = scenes.open("main");
  // Off its first place, so that windows opened over it are placed by where it is now; the events
  // are processed so that the move has taken effect.
  main->move(40, 30);
  QApplication::processEvents();
  const QRect screen = main->screen()->availableGeometry();
  for (const char* id : {"help", "settings"}) {
    QPointer<QMainWindow> window = scenes.open(id);
    QApplication::processEvents();
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << id;
    // The small shift makes the place left behind differ from the one the window was first given;
    // without it a window that forgot its place would pass too.
    window->move(window->pos() + QPoint(7, 5));
    const QRect left = window->geometry();
    window->close();
    // A closed window is deleted by a posted event, and outside an event loop that event has to be
    // sent by hand. Once the pointer is null, the next `open` must build a new window and take its
    // place from what the scenes remember.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());
    EXPECT_EQ(scenes.open(id)->geometry(), left) << id;
  }
  // The windows go while the scenes and the model they were made from still exist.
  for (QWidget* window : QApplication::topLevelWidgets()) window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Application, EveryWindowOpensInsideTheScreensAreaAndNoneNeedsMore) {
  AppCommands commands(*harness.model, {});
  struct Case {
    const char* what;
    QRect area;
  } cases[] = {
      {"roomy", {0, 0, 1440, 900}},
      {"1366 × 768 at 125 %", {0, 0, 1093, 614}},
      {"1920 × 1080 at 200 %", {0, 0, 960, 540}},
      {"the same below a panel", {0, 27, 960, 513}},
  };
  for (const Case& c : cases) {
    // The menu bar is installed on the windows because it takes room in their layout and so counts
    // in the least size measured below.
    Scenes scenes(*harness.model, [&](QMainWindow* window, std::string_view) { commands.installMenuBar(window); });
    // Stands in for the real screen's area, so small and scaled screens are tried on whatever
    // machine runs the test.
    scenes.setAvailableArea([&c](const QScreen&) { return c.area; });
    for (const char* id : {"main", "help", "settings"}) {
      QMainWindow* window = scenes.open(id);
      QApplication::processEvents();
      const QRect outer = window->frameGeometry();
      EXPECT_TRUE(c.area.contains(outer)) << c.what << ": " << id;
      // What the window frame adds around the content. `resize` and `size` speak of the content
      // alone, so this is added wherever a window is compared with the area.
      const QSize frame = outer.size() - window->size();
      // The main window's first size, made no larger than the room there is.
      if (id == std::string_view("main")) {
        // With no frame, 1093 × 614 gives 1000 × 614 and 960 × 540 gives 960 × 540; the roomy area
        // leaves the full 1000 × 660.
        EXPECT_EQ(window->size(), QSize(1000, 660).boundedTo(c.area.size() - frame)) << c.what;
        // The content's full least size is expected in the roomy case alone, since a smaller area
        // may have to do with less.
        if (c.area.height() >= 900) {
          EXPECT_EQ(window->centralWidget()->minimumSize(), QSize(760, 480));
        }
      }
      const QSize size = window->size();
      // The layout is brought up to date first, because it sets the minimum at which the next
      // resize stops.
      window->layout()->activate();
      window->resize(1, 1);  // the least size it takes
      // Expanding the area by the window's least outer size leaves it unchanged exactly when
      // neither the width nor the height is larger than the area's.
      EXPECT_TRUE(c.area.size().expandedTo(window->size() + frame) == c.area.size()) << c.what << ": " << id;
      window->resize(size);
    }
    // A window left partly beyond the area comes back inside it, as large as it was.
    QPointer<QMainWindow> help = scenes.window("help");
    // Leaves a corner of about 100 by 60 pixels inside the area, the rest beyond its right and
    // lower edges.
    help->move(c.area.right() - 100, c.area.bottom() - 60);
    const QSize size = help->size();
    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(help.isNull());
    help = scenes.open("help");
    QApplication::processEvents();
    EXPECT_TRUE(c.area.contains(help->frameGeometry())) << c.what;
    EXPECT_EQ(help->size(), size) << c.what;
    for (QWidget* window : QApplication::topLevelWidgets()) window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(Application, WithTheWelcomeUpHelpComesForwardAndTheProgramsCommandsAnswer) {
  Scenes scenes(*harness.model, {});
  bool quit = false;
  AppCommands commands(*harness.model, {.openWindow = [&scenes](std::string_view id) { scenes.open(id); },
                                        .activate = [&scenes] { scenes.activate(); },
                                        .checkForUpdates = {},
                                        .openSettings = {},
                                        .quit = [&quit] { quit = true; }});
  // The main window stores the scenes' opener as the process-wide one when it shows.
  views::environmentOpenWindow() = [&scenes](std::string_view id) { scenes.open(id); };
  views::setActivation([&scenes] { scenes.activate(); });
  // A sheet is a window of its own, so the program's shortcuts are installed on it too; the Ctrl+Q
  // further down is sent to the sheet and not to the main window.
  views::sheetDressing() = [&commands](QWidget* sheet) { commands.installApplicationShortcuts(sheet); };
  auto* main = qobject_cast<views::MainView*>(scenes.open("main"));
  // Every press below depends on which window is active, and activation arrives as an event, so
  // each change is waited for before the next step.
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  harness.model->setSheet(Sheet::welcome);
  QApplication::processEvents();
  QPointer<QDialog> sheet = main->sheet();
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

  // The first button found has to be Help. This is an assertion that ends the test, as the clicks
  // below would otherwise press some other button.
  auto* help = sheet->findChild<QPushButton*>();
  ASSERT_EQ(help->text(), QStringLiteral("Help"));
  for (int press = 0; press < 2; ++press) {
    // The second time the help window is already open, behind the sheet's window.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_NE(scenes.window("help"), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(scenes.window("help"))) << "press " << press + 1;
    EXPECT_TRUE(sheet) << "the sheet stays";
  }
  sheet->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
  QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(quit);

  // These hooks hold references to the locals of this test, so they are replaced before it
  // returns. The activation hook does as well, and `TearDown` replaces that one.
  views::sheetDressing() = [](QWidget*) {};
  views::environmentOpenWindow() = [](std::string_view) {};
  for (QWidget* window : QApplication::topLevelWidgets()) window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Application, HandedOverFilesOpenAndTheMainWindowComesForwardAMomentLater) {
  delegate.openURLs({table("a.dbf"), table("b.dbf"), table("c.dbf")});
  // The hand-over waits 150 ms before it brings the window forward: nothing at 149, both steps at
  // 150, the window opened before the program is activated.
  harness.executor->advance(milliseconds(149));
  EXPECT_TRUE(log.empty());
  harness.executor->advance(milliseconds(1));
  EXPECT_EQ(log, (std::vector<std::string>{"open main", "activate"}));
  harness.executor->settle();
  EXPECT_EQ(openNames(), (std::vector<std::string>{"a.dbf", "b.dbf", "c.dbf"}));
  // Of several files handed over together, the last one ends up selected. Settling also adds no
  // second "open main" to the log.
  EXPECT_EQ(harness.model->selectedFile(), harness.model->files().back());
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(Application, WithNoWindowOpenerStoredFilesStillOpenAndTheProgramComesForward) {
  // Without an opener the "open main" step drops out, while activation and the reading of the
  // files go on as before.
  views::appOpenWindow().reset();
  delegate.openURLs({table("a.dbf")});
  harness.executor->settle();
  EXPECT_EQ(log, std::vector<std::string>{"activate"});
  EXPECT_EQ(openNames(), std::vector<std::string>{"a.dbf"});
  log.clear();
  EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
  EXPECT_EQ(log, std::vector<std::string>{"activate"});
}

TEST_F(Application, AReopenBringsTheMainWindowBackOnlyWhenNoWindowShows) {
  // The argument says whether a window already shows. With one there is nothing to do, but the
  // answer is still true.
  EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
  EXPECT_EQ(log, (std::vector<std::string>{"open main", "activate"}));
}

TEST_F(Application, ALaterLaunchOpensItsFilesEvenWithOldEightBitNames) {
  Scenes scenes(*harness.model, {});
  // The name holds two bytes above 0x7F that aren't valid UTF-8, so it survives only if the path
  // is never converted to text on its way. The literal is split because "e" is a hex digit and
  // would be read as part of the escape before it.
  const fs::path latin1 = table(
      "Gr\xFC\xDF"
      "e.dbf",
      4);
  handleMessage({InstanceMessage::Kind::open, {latin1}}, delegate, scenes);
  harness.executor->settle();
  ASSERT_EQ(harness.model->files().size(), 1u);
  EXPECT_EQ(harness.model->files()[0]->url(), latin1);
  // The document is there only if the file could be read, so this shows that the bytes of the name
  // still led to the file on disk.
  EXPECT_NE(harness.model->files()[0]->tableDocument(), nullptr);
  log.clear();
  handleMessage({}, delegate, scenes);  // a reopen, no window open
  EXPECT_EQ(log, (std::vector<std::string>{"open main", "activate"}));
}

TEST_F(Application, EachSceneHasOneWindowAndTheMainWindowGoesWhenClosed) {
  Scenes scenes(*harness.model, {});
  QPointer<QMainWindow> main = scenes.open("main");
  ASSERT_TRUE(main);
  EXPECT_NE(qobject_cast<views::MainView*>(main.data()), nullptr);
  // Opening a scene a second time hands back the window it has; an unknown name gives null and no
  // window.
  EXPECT_EQ(scenes.open("main"), main.data());
  EXPECT_TRUE(scenes.hasVisibleWindow());
  QMainWindow* help = scenes.open("help");
  EXPECT_EQ(help->windowTitle(), QStringLiteral("Vellumrix Help"));
  EXPECT_EQ(scenes.open("help"), help);
  EXPECT_EQ(scenes.open("nothing"), nullptr);

  main->close();
  // The main window isn't merely hidden: the deletion is carried out here, the scenes forget the
  // pointer, and the next `open` makes a new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main.isNull());
  EXPECT_EQ(scenes.window("main"), nullptr);
  QPointer<QMainWindow> again = scenes.open("main");
  EXPECT_TRUE(again);
  again->close();
  help->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(scenes.hasVisibleWindow());
}

TEST_F(Application, QuittingStopsQuestionsWaitsForTheExportThenStopsTheExecutor) {
  harness.open({table("a.dbf", 5)});
  // The answer the save panel will give, set before the export asks for a place.
  harness.panels->saveAnswer = folder / "a.csv";
  harness.model->exportRows(ExportFormat::csv);
  ASSERT_TRUE(harness.model->exporting());
  // The export's background work and its result come while the loop keeps running.
  QTimer::singleShot(0, [this] { harness.executor->settle(); });
  finishRunning(*harness.model, *harness.executor);
  EXPECT_FALSE(harness.model->exporting());
  EXPECT_TRUE(harness.executor->isStopped());
  EXPECT_TRUE(fs::exists(folder / "a.csv"));
  EXPECT_TRUE(harness.model->questionStop().stop_requested()) << "a question does not hold the quit";
}

TEST_F(Application, ALaunchDuringTheQuitsWaitRunsAVellumrixOfItsOwn) {
  QTemporaryDir runtime, config;
  // The address lies in the same folder that the spawned program gets as its XDG_RUNTIME_DIR, so
  // both processes contend for one lock and one socket.
  const InstanceAddress address = InstanceAddress::inFolder(runtime.path());
  InstanceLock lock(address);
  ASSERT_EQ(lock.elect(), InstanceLock::Election::primary);
  InstanceServer server;
  ASSERT_TRUE(server.listen(address));
  // Counts what reaches this process; it has to stay at zero from the quit on.
  QSignalSpy received(&server, &InstanceServer::messageReceived);
  QObject::connect(&server, &InstanceServer::messageReceived,
                   [&](const InstanceMessage& message) { handleMessage(message, delegate, scenes_); });
  views::appOpenWindow() = [this](std::string_view id) { scenes_.open(id); };
  views::setActivation([this] { scenes_.activate(); });
  scenes_.open("main");
  harness.open({table("a.dbf", 5)});
  harness.panels->saveAnswer = folder / "a.csv";
  harness.model->exportRows(ExportFormat::csv);  // held by the manual executor: a long export

  // Gives up the server, the lock and the windows while the export is still held, which lets the
  // later launch become the running program before this one is done.
  quitRunning(server, lock, scenes_);
  EXPECT_FALSE(scenes_.hasVisibleWindow());
  const pid_t later = vx::testing::spawnProgram(VX_PROGRAM, {table("b.dbf").native()},
                                                {{"XDG_RUNTIME_DIR", runtime.path().toStdString()},
                                                 {"XDG_CONFIG_HOME", config.path().toStdString()},
                                                 {"QT_QPA_PLATFORM", "offscreen"}});
  // The later launch listens itself: a reopen reaches it, not this process.
  EXPECT_EQ(handOver(address, {InstanceMessage{}}, std::chrono::seconds(60)), HandOver::delivered);
  QTimer::singleShot(0, [this] { harness.executor->settle(); });
  finishRunning(*harness.model, *harness.executor);
  EXPECT_TRUE(fs::exists(folder / "a.csv"));
  EXPECT_EQ(received.count(), 0);
  EXPECT_FALSE(scenes_.hasVisibleWindow()) << "the hand-over's window never opens here";
  // After the quit has begun the scenes open nothing more, so even a late request can't bring a
  // window back.
  EXPECT_EQ(scenes_.open("main"), nullptr);
  // With WNOHANG, 0 means the child exists and has not ended; its own process id would mean that
  // it has.
  EXPECT_EQ(::waitpid(later, nullptr, WNOHANG), 0) << "the later launch keeps running";
  ::kill(later, SIGTERM);
  // The signal leads to an ordinary exit with status 0, not to a death by signal.
  EXPECT_EQ(vx::testing::waitForExit(later), 0);
}

TEST(Arguments, AreAbsolutePathsKeptAsBytes) {
  const char* argv[] = {"vellumrix", "rel/\xE9.dbf", "", "/abs/x.xml"};
  // Four arguments give two paths: the program's name and the empty argument are left out, the
  // relative name is joined to the current folder and the absolute one stays as it is.
  const auto paths = argumentPaths(4, argv);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], fs::current_path() / "rel/\xE9.dbf");
  EXPECT_EQ(paths[1], fs::path("/abs/x.xml"));
}

TEST(QtSettings, AFilePanelRemembersItsFolderInsideTheSettingsFolderOnly) {
  QTemporaryDir config;
  {
    const vx::testing::ScopedEnv configHome("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData());
    keepQtSettingsInSettingsFolder();
    QFileDialog dialog;
    // Qt's own dialog is asked for, as it is the one that keeps its folder in Qt's settings. It
    // writes them when it is destroyed, so the block ends it while XDG_CONFIG_HOME still points at
    // the temporary folder.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(config.path());
  }
  // The settings paths are process-wide and don't follow the environment back, so both formats are
  // set again once the variable is restored.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }
  EXPECT_TRUE(QFile::exists(config.filePath("Vellumrix/QtProject.conf")));
  // Hidden entries are listed too, so a settings file left beside the program's folder would show
  // up here.
  EXPECT_EQ(QDir(config.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Vellumrix"});
}

TEST(UserLocales, NumbersFollowTheAskedLocaleEvenWhereTheCLibraryLacksIt) {
  // Indian grouping, from a locale no setup here generates: only ICU's own data can give it.
  const std::string saved = icu::Locale::getDefault().getName();
  // Both variables take precedence over LANG, so they have to go before LANG can decide the locale
  // for numbers.
  unsetenv("LC_ALL");
  unsetenv("LC_NUMERIC");
  setenv("LANG", "en_IN.UTF-8", 1);
  useUserLocales();
  EXPECT_STREQ(icu::Locale::getDefault().getName(), "en_IN");
  UErrorCode status = U_ZERO_ERROR;
  // The default locale belongs to the whole process; both ICU's and the C library's are set back
  // for the tests that follow.
  icu::Locale::setDefault(icu::Locale(saved.c_str()), status);
  std::setlocale(LC_ALL, "C");
}

TEST(TerminationSignals, TurnSigtermIntoAnEvent) {
  // Has to exist before the signal is raised: without a handler SIGTERM would end the test
  // program.
  TerminationSignals termination;
  QSignalSpy received(&termination, &TerminationSignals::received);
  std::raise(SIGTERM);
  ASSERT_TRUE(received.wait(5000));
  EXPECT_EQ(received[0][0].toInt(), SIGTERM);
}

TEST(QtExecutor, RunsPostsInOrderAndHandsBackgroundResultsToTheMainThread) {
  platform::QtExecutor executor;
  std::vector<std::string> ran;
  std::atomic<bool> onMainThread{false};
  // Posted first but due last, so the order of the two plain posts can't come from the order of
  // all calls alone.
  executor.postToMainAfter(milliseconds(5), [&] { ran.push_back("later"); });
  executor.postToMain([&] { ran.push_back("first"); });
  executor.postToMain([&] { ran.push_back("second"); });
  // The worker touches the vector only through a post, so it is changed on the main thread alone
  // and needs no lock.
  executor.runInBackground([&] {
    executor.postToMain([&] {
      onMainThread = QThread::currentThread() == qApp->thread();
      ran.push_back("result");
    });
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }, 5000));
  // Just the first two are compared: the delayed post and the background result may come in either
  // order.
  EXPECT_EQ(std::vector<std::string>(ran.begin(), ran.begin() + 2), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(onMainThread);
}

TEST(QtExecutor, StopDropsPostsAndJoinsTheWorkers) {
  platform::QtExecutor executor;
  std::atomic<bool> go{false};
  std::atomic<int> finished{0};
  // The worker is kept busy until `go` is set, so that it is surely unfinished when the posts are
  // made.
  executor.runInBackground([&] {
    while (!go) std::this_thread::yield();
    ++finished;
  });
  bool ran = false;
  executor.postToMain([&] { ran = true; });
  executor.postToMainAfter(milliseconds(0), [&] { ran = true; });
  // Set before `stop`, which waits for the worker; the other way round the two would wait for each
  // other for ever.
  go = true;
  executor.stop();
  EXPECT_EQ(finished, 1);
  // After the stop, new posts and new background work are dropped without a word. The rounds of
  // events below give any that slipped through a chance to show.
  executor.postToMain([&] { ran = true; });
  executor.runInBackground([&] { ++finished; });
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  EXPECT_EQ(finished, 1);
}

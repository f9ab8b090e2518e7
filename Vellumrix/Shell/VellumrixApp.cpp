#include "Vellumrix/Shell/VellumrixApp.h"

#include <unicode/uloc.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "Sillwork/MainBundle.h"
#include "Vellumrix/Model/SettingsStore.h"
#include "Vellumrix/Platform/Alert.h"
#include "Vellumrix/Platform/QtExecutor.h"
#include "Vellumrix/Platform/QtFilePanels.h"
#include "Vellumrix/Platform/QtPasteboard.h"
#include "Vellumrix/Shell/AppCommands.h"
#include "Vellumrix/Shell/AppDelegate.h"
#include "Vellumrix/Shell/AppIcon.h"
#include "Vellumrix/Shell/MemoryReturn.h"
#include "Vellumrix/Shell/ProgramBundle.h"
#include "Vellumrix/Shell/Scenes.h"
#include "Vellumrix/Shell/SingleInstance.h"
#include "Vellumrix/Shell/Termination.h"
#include "Vellumrix/Shell/Updater.h"
#include "Vellumrix/Views/GanttPDF.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/WindowOpening.h"

namespace vx::shell {
namespace {

// "de_DE.UTF-8@euro" → "de_DE"; the C locale → ICU's own name for it.
std::string icuLocaleName(std::string posix) {
  posix = posix.substr(0, posix.find_first_of(".@"));
  if (posix.empty() || posix == "C" || posix == "POSIX") return "en_US_POSIX";
  return posix;
}

// The exit status of a launch that handed its files over; none when the running one quit
// meanwhile and `lock` now holds this launch's own election: it took none of them, and this
// launch opens them all itself.
std::optional<int> handOverToRunningInstance(const InstanceAddress& address,
                                             const std::vector<std::filesystem::path>& paths, InstanceLock& lock,
                                             InstanceLock::Election& election) {
  const auto vacated = [&] {
    election = lock.elect();
    return election != InstanceLock::Election::secondary;
  };
  // More files than one message carries go in several, in order; none when a name can't be sent.
  std::vector<InstanceMessage> messages{InstanceMessage{}};
  if (!paths.empty()) messages = openMessages(paths).value_or(std::vector<InstanceMessage>{});
  switch (handOver(address, messages, std::chrono::seconds(5), vacated)) {
    case HandOver::delivered: return 0;
    case HandOver::vacated: return std::nullopt;
    case HandOver::tooLarge:
      std::fprintf(stderr, "vellumrix: these files can’t be handed to the running Vellumrix\n");
      return 1;
    case HandOver::noAnswer: break;
  }
  // Nothing of this launch opens there: the running program takes a launch's files only once
  // it has all of them, and confirms once it took them.
  std::fprintf(stderr, paths.empty() ? "vellumrix: Vellumrix is already running but didn’t answer\n"
                                     : "vellumrix: Vellumrix is already running but didn’t answer: the files weren’t "
                                       "handed over\n");
  return 1;
}

}  // namespace

// The locale the environment asks numbers in, by the C library's order of precedence.
std::string requestedNumericLocale() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

void useUserLocales() {
  const char* chosen = std::setlocale(LC_ALL, "");
  if (chosen == nullptr) std::setlocale(LC_ALL, "C");
  // Numbers are what ICU formats for the user: grouping follows the numeric locale. ICU carries
  // its own locale data, so a locale the C library lacks still groups as the user asked.
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  const std::string name = chosen != nullptr && numeric != nullptr ? numeric : requestedNumericLocale();
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(icuLocaleName(name).c_str(), &status);
}

void keepQtSettingsInSettingsFolder() {
  const std::string folder = FileSettingsStore::defaultFile().parent_path().native();
  // Unix has one format under both names.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, QFile::decodeName(QByteArray::fromStdString(folder)));
  }
}

std::vector<std::filesystem::path> argumentPaths(int argc, const char* const* argv) {
  std::vector<std::filesystem::path> paths;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path{std::string(argv[i])};
    if (path.empty()) continue;
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    paths.push_back(error ? path : absolute);
  }
  return paths;
}

void finishRunning(AppModel& model, Executor& executor) {
  // A question would hold the executor's stop for up to its time limit.
  model.beginQuitting();
  while (model.exporting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  executor.stop();
}

int VellumrixApp::run(int argc, char** argv) {
  useUserLocales();
  keepQtSettingsInSettingsFolder();
  sillwork::MainBundle::setMain(programBundle());
  auto paths = argumentPaths(argc, argv);
  const InstanceAddress address = InstanceAddress::inRuntimeFolder();
  InstanceLock lock(address);
  auto election = lock.elect();
  if (election == InstanceLock::Election::secondary) {
    if (auto status = handOverToRunningInstance(address, paths, lock, election)) return *status;
  }

  // Qt sees only the program's name: every argument is a file, even one named like a Qt option.
  static int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("vellumrix"));
  // A window without a title of its own (an alert) is titled with this, not the executable's name.
  QCoreApplication::setApplicationName(QString::fromStdString(sillwork::MainBundle::main().shownName()));
  QApplication::setWindowIcon(appIcon());
  platform::setAlertPictures(views::symbolAlertPictures());

  auto executor = std::make_shared<platform::QtExecutor>();
  AppModel& model =
      AppModel::installShared({executor, std::make_shared<FileSettingsStore>(),
                               std::make_shared<platform::QtFilePanels>(), std::make_shared<platform::QtPasteboard>(),
                               std::make_shared<OnDeviceAIProvider>(), std::make_shared<views::QtGanttPDFWriter>()});
  // Main and help windows carry the menu bar, the settings window the shortcuts alone.
  std::unique_ptr<AppCommands> commands;
  Scenes scenes(model, [&commands](QMainWindow* window, std::string_view id) {
    if (id == "settings") {
      commands->installShortcuts(window);
    } else {
      commands->installMenuBar(window);
    }
  });
  commands = std::make_unique<AppCommands>(
      model, AppCommands::Hooks{.openWindow = [&scenes](std::string_view id) { scenes.open(id); },
                                .activate = [&scenes] { scenes.activate(); },
                                .checkForUpdates = [] { Updater::shared().checkForUpdates(); },
                                .openSettings = [&scenes] { scenes.open("settings"); },
                                .quit = [] { QCoreApplication::quit(); }});
  views::environmentOpenWindow() = [&scenes](std::string_view id) { scenes.open(id); };
  views::setActivation([&scenes] { scenes.activate(); });
  views::sheetDressing() = [&commands](QWidget* sheet) { commands->installApplicationShortcuts(sheet); };
  // The menus' opener, stored while none is: the main window's replaces it each time it shows.
  if (!views::appOpenWindow()) views::appOpenWindow() = views::environmentOpenWindow();
  AppDelegate delegate(model);
  MemoryReturn memoryReturn(model);

  InstanceServer server;
  if (election == InstanceLock::Election::primary && !server.listen(address)) {
    std::fprintf(stderr, "vellumrix: later launches can’t reach this one: %s\n", qPrintable(server.errorString()));
  }
  QObject::connect(&server, &InstanceServer::messageReceived, &app,
                   [&](const InstanceMessage& message) { handleMessage(message, delegate, scenes); });
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::received, &app, [] { QCoreApplication::quit(); });

  // The launch's files are read in the background while the main window is made.
  launch(delegate, paths);
  scenes.open("main");
  const int status = app.exec();

  // Quitting: a launch from now on runs a Vellumrix of its own, and this one opens no window
  // while it waits for an export.
  quitRunning(server, lock, scenes);
  finishRunning(model, *executor);
  views::environmentOpenWindow() = [](std::string_view) {};
  views::appOpenWindow().reset();
  views::setActivation([] {});
  views::sheetDressing() = [](QWidget*) {};
  return status;
}

// The launch's files come first, as the desktop hands them over before launching ends: a launch
// that opens files shows no welcome.
void launch(AppDelegate& delegate, const std::vector<std::filesystem::path>& paths) {
  if (!paths.empty()) delegate.openURLs(paths);
  delegate.applicationDidFinishLaunching();
}

void quitRunning(InstanceServer& server, InstanceLock& lock, Scenes& scenes) {
  server.close();
  lock.release();
  scenes.retire();
}

void handleMessage(const InstanceMessage& message, AppDelegate& delegate, Scenes& scenes) {
  if (message.kind == InstanceMessage::Kind::open) return delegate.openURLs(message.paths);
  // The desktop's own part of a reopen: the program comes forward.
  if (delegate.applicationShouldHandleReopen(scenes.hasVisibleWindow())) scenes.activate();
}

}  // namespace vx::shell

#include "Vellumrix/Shell/VellumrixApp.h"

#include <unicode/uloc.h>

#include <QApplication>
#include <QMainWindow>
#include <clocale>
#include <cstdio>
#include <string>

#include "Sillwork/MainBundle.h"
#include "Vellumrix/Shell/AppIcon.h"
#include "Vellumrix/Shell/ProgramBundle.h"
#include "Vellumrix/Shell/SingleInstance.h"
#include "Vellumrix/Shell/Termination.h"
#include "Vellumrix/Views/ContentUnavailableView.h"

namespace vx::shell {
namespace {

// "de_DE.UTF-8@euro" → "de_DE"; the C locale → ICU's own name for it.
std::string icuLocaleName(std::string posix) {
  posix = posix.substr(0, posix.find_first_of(".@"));
  if (posix.empty() || posix == "C" || posix == "POSIX") return "en_US_POSIX";
  return posix;
}

int handOverToRunningInstance(const InstanceAddress& address, const std::vector<std::filesystem::path>& paths) {
  const InstanceMessage message{paths.empty() ? InstanceMessage::Kind::reopen : InstanceMessage::Kind::open, paths};
  switch (handOver(address, message)) {
    case HandOver::delivered: return 0;
    case HandOver::tooLarge:
      std::fprintf(stderr, "vellumrix: too many files to hand to the running Vellumrix at once\n");
      return 1;
    case HandOver::noAnswer: break;
  }
  std::fprintf(stderr, "vellumrix: Vellumrix is already running but didn’t answer\n");
  return 1;
}

}  // namespace

void useUserLocales() {
  const char* chosen = std::setlocale(LC_ALL, "");
  if (chosen == nullptr) std::setlocale(LC_ALL, "C");
  // Numbers are what ICU formats for the user: grouping follows the numeric locale.
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(icuLocaleName(numeric ? numeric : "C").c_str(), &status);
}

std::vector<std::filesystem::path> argumentPaths(int argc, const char* const* argv) {
  std::vector<std::filesystem::path> paths;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path path(std::string(argv[i]));
    if (path.empty()) continue;
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    paths.push_back(error ? path : absolute);
  }
  return paths;
}

int VellumrixApp::run(int argc, char** argv) {
  useUserLocales();
  sillwork::MainBundle::setMain(programBundle());
  const auto paths = argumentPaths(argc, argv);
  const InstanceAddress address = InstanceAddress::inRuntimeFolder();
  InstanceLock lock(address);
  const auto election = lock.elect();
  if (election == InstanceLock::Election::secondary) return handOverToRunningInstance(address, paths);

  // Qt sees only the program's name: every argument is a file, even one named like a Qt option.
  static int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("vellumrix"));
  QApplication::setWindowIcon(appIcon());

  InstanceServer server;
  if (election == InstanceLock::Election::primary && !server.listen(address)) {
    std::fprintf(stderr, "vellumrix: later launches can’t reach this one: %s\n", qPrintable(server.errorString()));
  }
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::received, &app, [] { QCoreApplication::quit(); });

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Vellumrix"));
  window.setCentralWidget(new views::ContentUnavailableView("tray", QStringLiteral("No Files Open"),
                                                            QStringLiteral("Drop old files here, or choose Open.")));
  window.resize(1000, 660);
  window.show();
  return app.exec();
}

}  // namespace vx::shell

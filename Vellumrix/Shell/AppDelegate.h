#pragma once
// What the program does when it has started, when files are handed over (a second launch, the
// desktop's Open With) and when it is started again without files (a reopen).

#include <filesystem>
#include <optional>
#include <vector>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Views/WindowOpening.h"

namespace vx::shell {

class AppDelegate {
 public:
  explicit AppDelegate(AppModel& model) : model_(model) {}

  // The process-wide window-opening action: empty until the main window first shows.
  static std::optional<views::OpenWindowAction>& openWindow() { return views::appOpenWindow(); }

  // Makes the shared updater; shows the welcome sheet on a first launch with nothing open.
  void applicationDidFinishLaunching();
  // Opens the files, and 0.15 s later opens the main window and brings the program forward,
  // whether or not the files have opened by then.
  void openURLs(std::vector<std::filesystem::path> urls);
  // With no visible window, opens the main window and brings the program forward. Always true.
  bool applicationShouldHandleReopen(bool hasVisibleWindows);

 private:
  AppModel& model_;
};

}  // namespace vx::shell

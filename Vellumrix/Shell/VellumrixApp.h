#pragma once
// The program: sets the user's locales, elects one running instance per user (a later launch
// hands its files over and exits), then runs the windows until Quit, the last window closed,
// SIGINT or SIGTERM.

#include <filesystem>
#include <vector>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Shell/InstanceMessage/InstanceMessage.h"

namespace vx::shell {

class AppDelegate;
class InstanceLock;
class InstanceServer;
class Scenes;

class VellumrixApp {
 public:
  // The program's entry point. Every argument is a file or folder to open: there are no options.
  static int run(int argc, char** argv);
};

// The C and ICU locales from the user's environment.
void useUserLocales();

// Qt's own settings (the folders its file panels remember) in Vellumrix's settings folder, so
// the program writes nothing else in the user's configuration folder.
void keepQtSettingsInSettingsFolder();

// The arguments as absolute paths, kept as bytes.
std::vector<std::filesystem::path> argumentPaths(int argc, const char* const* argv);

// The end of launching, with the files and folders of its arguments, whose reads start at once
// in the background.
void launch(AppDelegate& delegate, const std::vector<std::filesystem::path>& paths);

// What a later launch asked for: its files opened, or a reopen.
void handleMessage(const InstanceMessage& message, AppDelegate& delegate, Scenes& scenes);

// When the event loop has ended: stops listening for later launches and gives up the lock, so
// that a launch now starts a Vellumrix of its own, and closes every window for good.
void quitRunning(InstanceServer& server, InstanceLock& lock, Scenes& scenes);

// After the event loop: questions in flight are stopped, the loop keeps running until no export
// is under way (one that fails meanwhile is told in an alert), then the executor stops (later
// posts dropped, background work joined).
void finishRunning(AppModel& model, Executor& executor);

}  // namespace vx::shell

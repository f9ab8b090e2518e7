#include "Vellumrix/Shell/AppDelegate.h"

#include "Vellumrix/Shell/Updater.h"

namespace vx::shell {
namespace {

void openMainWindowAndActivate() {
  if (auto& open = AppDelegate::openWindow()) (*open)("main");
  views::activateApplication();
}

}  // namespace

void AppDelegate::applicationDidFinishLaunching() {
  Updater::shared();
  // A folder handed over at launch is still being listed: it opens files too.
  if (!model_.settings().onboardingDone && model_.files().empty() && !model_.scanning()) {
    model_.setSheet(Sheet::welcome);
  }
}

void AppDelegate::openURLs(std::vector<std::filesystem::path> urls) {
  model_.open(std::move(urls));
  model_.services().executor->postToMainAfter(std::chrono::milliseconds(150), openMainWindowAndActivate);
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
  if (!hasVisibleWindows) openMainWindowAndActivate();
  return true;
}

}  // namespace vx::shell

#pragma once
// An engine for tests: it reads no feed. A test presents any offer at any stage, drives every
// step of the user driver, and reads back what the driver did with each action it was handed.

#include <deque>
#include <memory>
#include <vector>

#include "UpdateBanner/Engine/UpdateEngine.h"
#include "UpdateBanner/Engine/UpdateUserDriver.h"

namespace updateengine {

class ScriptedEngine : public UpdateEngine {
 public:
  // One action handed to the driver: every call with its value (a reply's 0, 1 or 2; a
  // permission's 1 for automatic checks; 0 for the others), and whether the driver let go of it.
  struct ActionRecord {
    std::string step;
    std::vector<int> calls;
    bool released = false;

    bool operator==(const ActionRecord&) const = default;
  };

  explicit ScriptedEngine(UpdateUserDriver& driver);

  std::optional<std::string> start() override;
  std::optional<QUrl> feedAddress() const override { return address_; }
  void checkForUpdates() override;

  void failStartWith(std::string error) { startError_ = std::move(error); }
  void setFeedAddress(std::optional<QUrl> address) { address_ = std::move(address); }
  // Runs at each check, after it is counted: a test's answer to "check now".
  void onCheck(std::function<void()> react) { onCheck_ = std::move(react); }
  int starts() const { return starts_; }
  int checks() const { return checks_; }

  // The steps. Those that hand the driver an action return its index in actions().
  std::size_t presentOffer(const UpdateItem& item, const UpdateState& state);
  bool focusUpdate();  // false when the driver does not answer the focus step
  void dismissInstallation();
  std::size_t downloadStarted();
  void extractionStarted();
  std::size_t readyToInstall();
  std::size_t permissionRequested(const PermissionRequest& request);
  std::size_t userCheckStarted();
  void releaseNotesLoaded(const std::string& data);
  void releaseNotesFailed(const UpdateError& error);
  std::size_t noUpdateFound(const UpdateError& error);
  std::size_t updaterError(const UpdateError& error);
  void downloadLengthExpected(std::uint64_t bytes);
  void downloadDataReceived(std::uint64_t bytes);
  void extractionProgress(double fraction);
  std::size_t installing(bool applicationTerminated);
  std::size_t installedAndRelaunched(bool relaunched);

  const ActionRecord& action(std::size_t index) const { return actions_->at(index); }
  std::size_t actionCount() const { return actions_->size(); }

 private:
  struct Slot;
  std::shared_ptr<Slot> slot(std::string step);
  ReplyAction replyAction(std::string step, std::size_t& index);
  std::function<void()> plainAction(std::string step, std::size_t& index);

  UpdateUserDriver& driver_;
  std::optional<std::string> startError_;
  std::optional<QUrl> address_;
  std::function<void()> onCheck_;
  int starts_ = 0;
  int checks_ = 0;
  // Shared with the actions, which may outlive the engine.
  std::shared_ptr<std::deque<ActionRecord>> actions_ = std::make_shared<std::deque<ActionRecord>>();
};

}  // namespace updateengine

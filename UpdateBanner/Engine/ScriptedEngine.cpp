/*
 * Plays an engine by calling the driver's steps directly and logging what the driver does with the
 * actions it receives. A step that hands over an action first appends a record, then puts a shared
 * slot for that record into the callback, calls the driver and returns the record's index. Calls
 * of the callback land in the record through the slot, and the record is marked released when the
 * last copy goes.
 */
#include "UpdateBanner/Engine/ScriptedEngine.h"

namespace updateengine {

// Held by every copy of one action; the last copy to go marks it released.
struct ScriptedEngine::Slot {
  std::shared_ptr<std::deque<ActionRecord>> actions;
  std::size_t index = 0;

  void record(int value) const { (*actions)[index].calls.push_back(value); }
  ~Slot() { (*actions)[index].released = true; }
};

ScriptedEngine::ScriptedEngine(UpdateUserDriver& driver) : driver_(driver) {}

std::optional<std::string> ScriptedEngine::start() {
  // Counted even when a scripted error makes the start fail.
  ++starts_;
  return startError_;
}

void ScriptedEngine::checkForUpdates() {
  ++checks_;
  if (onCheck_) onCheck_();
}

std::shared_ptr<ScriptedEngine::Slot> ScriptedEngine::slot(std::string step) {
  actions_->push_back({std::move(step), {}, false});
  auto made = std::make_shared<Slot>();
  // Set before the slot is passed on, since recording and the destructor both go through this
  // pointer.
  made->actions = actions_;
  // Records are only appended, so an index stays right for good: the first action gets 0, the next
  // 1.
  made->index = actions_->size() - 1;
  return made;
}

ReplyAction ScriptedEngine::replyAction(std::string step, std::size_t& index) {
  auto held = slot(std::move(step));
  // Filled in while the caller's arguments are evaluated, before the driver runs, so the caller
  // can return it afterwards.
  index = held->index;
  return [held](UpdateReply reply) { held->record(static_cast<int>(reply)); };
}

std::function<void()> ScriptedEngine::plainAction(std::string step, std::size_t& index) {
  auto held = slot(std::move(step));
  index = held->index;
  return [held] { held->record(0); };
}

std::size_t ScriptedEngine::presentOffer(const UpdateItem& item, const UpdateState& state) {
  std::size_t index = 0;
  driver_.offerFound(item, state, replyAction("offer", index));
  return index;
}

bool ScriptedEngine::focusUpdate() {
  // A driver that does not answer this step is not called at all.
  if (!driver_.answersUpdateInFocus()) return false;
  driver_.updateInFocus();
  return true;
}

void ScriptedEngine::dismissInstallation() { driver_.dismissInstallation(); }

std::size_t ScriptedEngine::downloadStarted() {
  std::size_t index = 0;
  driver_.downloadStarted(plainAction("downloadStarted", index));
  return index;
}

void ScriptedEngine::extractionStarted() { driver_.extractionStarted(); }

std::size_t ScriptedEngine::readyToInstall() {
  std::size_t index = 0;
  driver_.readyToInstall(replyAction("readyToInstall", index));
  return index;
}

std::size_t ScriptedEngine::permissionRequested(const PermissionRequest& request) {
  // This local copy keeps the slot alive until the step returns, so the record shows released only
  // after that, even when the driver drops its callback at once.
  auto held = slot("permissionRequested");
  driver_.permissionRequested(request,
                              [held](PermissionResponse response) { held->record(response.automaticChecks ? 1 : 0); });
  return held->index;
}

std::size_t ScriptedEngine::userCheckStarted() {
  std::size_t index = 0;
  driver_.userCheckStarted(plainAction("userCheckStarted", index));
  return index;
}

void ScriptedEngine::releaseNotesLoaded(const std::string& data) { driver_.releaseNotesLoaded(data); }
void ScriptedEngine::releaseNotesFailed(const UpdateError& error) { driver_.releaseNotesFailed(error); }

std::size_t ScriptedEngine::noUpdateFound(const UpdateError& error) {
  std::size_t index = 0;
  driver_.noUpdateFound(error, plainAction("noUpdateFound", index));
  return index;
}

std::size_t ScriptedEngine::updaterError(const UpdateError& error) {
  std::size_t index = 0;
  driver_.updaterError(error, plainAction("updaterError", index));
  return index;
}

void ScriptedEngine::downloadLengthExpected(std::uint64_t bytes) { driver_.downloadLengthExpected(bytes); }
void ScriptedEngine::downloadDataReceived(std::uint64_t bytes) { driver_.downloadDataReceived(bytes); }
void ScriptedEngine::extractionProgress(double fraction) { driver_.extractionProgress(fraction); }

std::size_t ScriptedEngine::installing(bool applicationTerminated) {
  std::size_t index = 0;
  driver_.installing(applicationTerminated, plainAction("installing", index));
  return index;
}

std::size_t ScriptedEngine::installedAndRelaunched(bool relaunched) {
  std::size_t index = 0;
  driver_.installedAndRelaunched(relaunched, plainAction("installedAndRelaunched", index));
  return index;
}

}  // namespace updateengine

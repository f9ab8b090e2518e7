/*
 * Stands in for the user interface in engine tests. Each notification appends its own name to one
 * list, so a test can check which calls came and in what order. Some also store their arguments,
 * and the stored actions let the test play the user's part later, at a moment it picks. Nothing is
 * cleared between calls, so a later call overwrites what an earlier one stored.
 */
#pragma once
// A user driver that keeps what the engine told it, for the engine's tests.

#include <optional>
#include <string>
#include <vector>

#include "UpdateBanner/Engine/UpdateUserDriver.h"

namespace updateengine::testing {

struct RecordingDriver : UpdateUserDriver {
  std::vector<std::string> steps;
  std::optional<UpdateItem> item;
  std::optional<UpdateState> state;
  // Shared by noUpdateFound and updaterError, as is acknowledge; the last entry in steps tells
  // which of them set it.
  std::optional<UpdateError> error;
  ReplyAction reply;
  CancelAction cancel;
  AcknowledgeAction acknowledge;
  // Set by the test before the engine asks, to choose the answer of answersUpdateInFocus.
  bool answersFocus = true;

  void offerFound(const UpdateItem& i, const UpdateState& s, ReplyAction r) override {
    steps.push_back("offerFound");
    item = i;
    state = s;
    reply = std::move(r);
  }
  // A query, not an event: it is const and leaves no entry in steps, so expected sequences don't
  // list it.
  bool answersUpdateInFocus() const override { return answersFocus; }
  void updateInFocus() override { steps.push_back("updateInFocus"); }
  void dismissInstallation() override { steps.push_back("dismissInstallation"); }
  // The cancel action is dropped here, so cancel holds only the one from userCheckStarted.
  void downloadStarted(CancelAction) override { steps.push_back("downloadStarted"); }
  void extractionStarted() override { steps.push_back("extractionStarted"); }
  // This reply is not kept either; reply stays the one given with the offer.
  void readyToInstall(ReplyAction) override { steps.push_back("readyToInstall"); }
  void permissionRequested(const PermissionRequest&, PermissionReplyAction) override {
    steps.push_back("permissionRequested");
  }
  void userCheckStarted(CancelAction c) override {
    steps.push_back("userCheckStarted");
    cancel = std::move(c);
  }
  void releaseNotesLoaded(const std::string&) override { steps.push_back("releaseNotesLoaded"); }
  void releaseNotesFailed(const UpdateError&) override { steps.push_back("releaseNotesFailed"); }
  void noUpdateFound(const UpdateError& e, AcknowledgeAction a) override {
    steps.push_back("noUpdateFound");
    error = e;
    acknowledge = std::move(a);
  }
  void updaterError(const UpdateError& e, AcknowledgeAction a) override {
    steps.push_back("updaterError");
    error = e;
    acknowledge = std::move(a);
  }
  void downloadLengthExpected(std::uint64_t) override { steps.push_back("downloadLengthExpected"); }
  void downloadDataReceived(std::uint64_t) override { steps.push_back("downloadDataReceived"); }
  void extractionProgress(double) override { steps.push_back("extractionProgress"); }
  void installing(bool, RetryAction) override { steps.push_back("installing"); }
  void installedAndRelaunched(bool, AcknowledgeAction) override { steps.push_back("installedAndRelaunched"); }
};

}  // namespace updateengine::testing

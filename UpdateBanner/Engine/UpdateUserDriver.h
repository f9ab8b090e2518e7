#pragma once
// What an engine tells the program about an update, one call per step. The program supplies
// the driver; the engine calls it on the main thread only, and each action it hands over is
// called at most once (a second call does nothing). A driver may also drop an action without
// calling it: the engine then forgets that step and starts afresh at the next check.

#include <cstdint>
#include <functional>
#include <string>

#include "UpdateBanner/Engine/Feed/UpdateItem.h"

namespace updateengine {

// The reply to an offer; the values are the ones drivers pass through unchanged.
enum class UpdateReply : int { skip = 0, install = 1, later = 2 };

using ReplyAction = std::function<void(UpdateReply)>;
using CancelAction = std::function<void()>;
using AcknowledgeAction = std::function<void()>;
using RetryAction = std::function<void()>;

struct UpdateError {
  enum class Kind {
    notConfigured,   // this copy has no feed address
    addressRefused,  // the address is not one the engine may read
    upToDate,        // (no update found) nothing newer than the running version
    skipped,         // (no update found) the newest is the version the user skipped
    unreachable,     // no answer, a refused redirect, a transport failure
    httpStatus,      // an answer other than 200
    tooLarge,
    timedOut,
    unreadableFeed,
    other,
  };
  Kind kind = Kind::other;
  std::string message;  // one sentence for the user

  bool operator==(const UpdateError&) const = default;
};

struct PermissionRequest {
  bool operator==(const PermissionRequest&) const = default;
};
struct PermissionResponse {
  bool automaticChecks = false;
  bool operator==(const PermissionResponse&) const = default;
};
using PermissionReplyAction = std::function<void(PermissionResponse)>;

class UpdateUserDriver {
 public:
  virtual ~UpdateUserDriver() = default;

  // An update was found.
  virtual void offerFound(const UpdateItem& item, const UpdateState& state, ReplyAction reply) = 0;
  // Bring the update at hand to the user's attention; optional.
  virtual bool answersUpdateInFocus() const { return false; }
  virtual void updateInFocus() {}
  // The update's presentation ends: close whatever shows it, without replying.
  virtual void dismissInstallation() = 0;

  virtual void downloadStarted(CancelAction cancel) = 0;
  virtual void extractionStarted() = 0;
  virtual void readyToInstall(ReplyAction reply) = 0;

  virtual void permissionRequested(const PermissionRequest& request, PermissionReplyAction reply) = 0;
  virtual void userCheckStarted(CancelAction cancel) = 0;
  virtual void releaseNotesLoaded(const std::string& data) = 0;
  virtual void releaseNotesFailed(const UpdateError& error) = 0;
  virtual void noUpdateFound(const UpdateError& error, AcknowledgeAction acknowledge) = 0;
  virtual void updaterError(const UpdateError& error, AcknowledgeAction acknowledge) = 0;
  virtual void downloadLengthExpected(std::uint64_t bytes) = 0;
  virtual void downloadDataReceived(std::uint64_t bytes) = 0;
  virtual void extractionProgress(double fraction) = 0;
  virtual void installing(bool applicationTerminated, RetryAction retryTerminating) = 0;
  virtual void installedAndRelaunched(bool relaunched, AcknowledgeAction acknowledge) = 0;
};

}  // namespace updateengine

#pragma once
// The program's engine: reads the feed at a build-time address, once a day and when the user
// asks. It never downloads or runs anything: Install opens the item's download page in the
// browser. Without an address it makes no network object and arms no timer.

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "UpdateBanner/Engine/FeedFetch.h"
#include "UpdateBanner/Engine/UpdateEngine.h"
#include "UpdateBanner/Engine/UpdateStore.h"
#include "UpdateBanner/Engine/UpdateTimer.h"
#include "UpdateBanner/Engine/UpdateUserDriver.h"

class QNetworkAccessManager;

namespace updateengine {

struct FeedEngineSettings {
  std::string feedAddress;  // empty: this copy never checks
  std::string runningVersion;
  std::string appName;

  // The program's: its version and name from the main bundle.
  static FeedEngineSettings forProgram(std::string feedAddress);
};

struct FeedEngineServices {
  std::shared_ptr<UpdateStore> store;                          // default: in memory
  std::unique_ptr<UpdateTimer> timer;                          // default: a QTimer
  std::function<std::chrono::system_clock::time_point()> now;  // default: the system clock
  std::function<void(const QUrl&)> openURL;                    // default: the desktop's browser
  std::chrono::milliseconds transferBound = std::chrono::seconds(30);
};

class FeedEngine : public QObject, public UpdateEngine {
  Q_OBJECT

 public:
  using Settings = FeedEngineSettings;
  using Services = FeedEngineServices;

  static constexpr std::chrono::seconds firstCheckDelay{60};
  static constexpr std::chrono::hours checkInterval{24};
  // The timer wakes at least this often and looks at the clock, so a machine that slept through
  // the due time checks soon after it wakes.
  static constexpr std::chrono::hours wakeInterval{1};

  FeedEngine(Settings settings, UpdateUserDriver& driver, Services services = {}, QObject* parent = nullptr);
  ~FeedEngine() override;

  std::optional<std::string> start() override;
  std::optional<QUrl> feedAddress() const override { return address_; }
  void checkForUpdates() override;

  // Whether an http address may be read: only the loopback test server's.
  static std::optional<QUrl> acceptedAddress(const std::string& address);

 signals:
  // A check ended and whatever it shows has been handed to the driver (or it was cancelled).
  void checkEnded();

 private:
  struct ReplyToken;

  void beginCheck(bool userInitiated);
  void fetchEnded(std::uint64_t session, FetchOutcome outcome);
  void present(std::uint64_t session, const std::vector<UpdateItem>& items);
  void presentError(UpdateError error);
  void replied(std::uint64_t session, const UpdateItem& item, UpdateReply reply);
  void replyDropped(std::uint64_t session);
  void cancel(std::uint64_t session);
  CancelAction cancelAction();
  void openPage(const UpdateItem& item);
  AcknowledgeAction acknowledgeAction();
  void arm();
  std::chrono::system_clock::time_point nextDue() const;
  void saveRecord();

  Settings settings_;
  std::optional<QUrl> address_;
  UpdateUserDriver& driver_;
  Services services_;
  UpdateRecord record_;
  bool started_ = false;
  std::chrono::system_clock::time_point startedAt_;
  QNetworkAccessManager* network_ = nullptr;
  std::unique_ptr<FeedFetch> fetch_;
  bool userCheck_ = false;
  // Each check or message is a session; actions of an older one change nothing shown now.
  std::uint64_t session_ = 0;
  bool awaitingReply_ = false;
};

}  // namespace updateengine

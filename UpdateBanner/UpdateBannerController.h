#pragma once
// Makes the update engine with the banner's user driver and starts it. The engine comes from a
// factory: the feed engine in the program, the scripted engine in tests. Main thread only.

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "UpdateBanner/Engine/UpdateEngine.h"
#include "UpdateBanner/UpdateBannerUserDriver.h"

namespace updatebanner {

class UpdateBannerController : public QObject {
  Q_OBJECT

 public:
  // Makes the engine that reports to the driver; the updater delegate is handed over unchanged.
  using EngineFactory = std::function<std::unique_ptr<updateengine::UpdateEngine>(
      updateengine::UpdateUserDriver& driver, void* updaterDelegate)>;
  // Receives the one line written when the engine cannot start.
  using LogSink = std::function<void(const std::string& line)>;

  struct Services {
    EngineFactory makeEngine;
    std::unique_ptr<updateengine::UpdateUserDriver> standard;  // default: the program's standard driver
    LogSink log;                                               // default: the system log
  };

  UpdateBannerController(bool startingUpdater, void* updaterDelegate, UpdateBanner& banner, Services services,
                         QObject* parent = nullptr);
  ~UpdateBannerController() override;

  updateengine::UpdateEngine& updater() const { return *updater_; }
  UpdateBannerUserDriver& userDriver() const { return *userDriver_; }

  // Asks the engine to check now, as a check the user started.
  void checkForUpdates();

  // A line at warning level in syslog(3).
  static void writeToSystemLog(const std::string& line);

 private:
  // Declared first, destroyed last: the engine refers to its driver to the end.
  std::unique_ptr<UpdateBannerUserDriver> userDriver_;
  std::unique_ptr<updateengine::UpdateEngine> updater_;
};

}  // namespace updatebanner

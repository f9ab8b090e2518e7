/*
 * Builds the chain from engine to banner: the standard driver is wrapped in the banner's driver,
 * which is handed to the engine factory. Missing driver and log services get defaults first; the
 * factory has none and must be supplied.
 */
#include "UpdateBanner/UpdateBannerController.h"

#include <syslog.h>

namespace updatebanner {

UpdateBannerController::UpdateBannerController(bool startingUpdater, void* updaterDelegate, UpdateBanner& banner,
                                               Services services, QObject* parent)
    : QObject(parent) {
  if (!services.standard) services.standard = UpdateBannerUserDriver::programStandardDriver();
  if (!services.log) services.log = &writeToSystemLog;
  userDriver_ = std::make_unique<UpdateBannerUserDriver>(std::move(services.standard), banner);
  updater_ = services.makeEngine(*userDriver_, updaterDelegate);
  // Without starting, the engine still exists, so updater() and checkForUpdates() have an object
  // to work on.
  if (!startingUpdater) return;
  // A failed start is only logged: the controller stays, and later checks still reach the engine.
  if (const auto error = updater_->start()) {
    services.log("UpdateBannerController: the updater failed to start: " + *error);
  }
}

UpdateBannerController::~UpdateBannerController() = default;

void UpdateBannerController::checkForUpdates() { updater_->checkForUpdates(); }

// The fixed "%s" format keeps percent signs in the line as plain text.
void UpdateBannerController::writeToSystemLog(const std::string& line) { syslog(LOG_WARNING, "%s", line.c_str()); }

}  // namespace updatebanner

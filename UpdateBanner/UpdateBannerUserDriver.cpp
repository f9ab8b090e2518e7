/*
 * Stands between the engine and its standard driver and decides for each offer which of the two
 * presents it. An offer for the bar is parked in held_ together with the engine's reply. The
 * banner's handler later brings the choice to handleChoice, which empties held_ before it answers,
 * so a reply is called at most once from here. installFrame_ carries the bar's window frame from
 * an Install choice to the download, extraction and ready steps, which use it to centre the
 * engine's windows. dismissInstallation ends both states.
 */
#include "UpdateBanner/UpdateBannerUserDriver.h"

#include <QPointer>

#include "Sillwork/MainBundle.h"
#include "UpdateBanner/Engine/StandardDriver.h"
#include "UpdateBanner/UpdateBannerHost.h"

namespace updatebanner {
namespace {

using updateengine::UpdateReply;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Numbers other than 1 and 2 count as not downloaded, so a stage of 3 or -1 still gives a usable
// offer.
UpdateBannerStage stageOf(const updateengine::UpdateState& state) {
  switch (state.stage) {
    case 1: return UpdateBannerStage::downloaded;
    case 2: return UpdateBannerStage::installing;
    default: return UpdateBannerStage::notDownloaded;
  }
}

// The item's own notes link wins over the full notes link. With neither there is no address.
// Strict mode does not repair a malformed link, so the result can hold an invalid QUrl.
std::optional<QUrl> notesAddress(const updateengine::UpdateItem& item) {
  const auto& link = item.releaseNotesLink ? item.releaseNotesLink : item.fullReleaseNotesLink;
  if (!link) return std::nullopt;
  return QUrl(qs(*link), QUrl::StrictMode);
}

}  // namespace

UpdateBannerUserDriver::UpdateBannerUserDriver(std::unique_ptr<updateengine::UpdateUserDriver> standard,
                                               UpdateBanner& banner, QObject* parent)
    : QObject(parent), standard_(std::move(standard)), banner_(banner) {}

UpdateBannerUserDriver::~UpdateBannerUserDriver() = default;

std::unique_ptr<updateengine::UpdateUserDriver> UpdateBannerUserDriver::programStandardDriver() {
  return std::make_unique<updateengine::StandardDriver>(
      updateengine::StandardDriver::Options::forProgram(&UpdateBannerLogic::plainNotes));
}

// Texts pass from UTF-8 strings to QString here. A bundle without a short version gives an empty
// current version, not a failure.
UpdateBanner::Offer UpdateBannerUserDriver::makeOffer(const updateengine::UpdateItem& item,
                                                      const updateengine::UpdateState& state) {
  return {UpdateBanner::appName(),
          qs(item.displayVersion),
          qs(sillwork::MainBundle::main().shortVersion.value_or("")),
          qs(UpdateBannerLogic::plainNotes(item.description, item.descriptionFormat)),
          notesAddress(item),
          stageOf(state)};
}

bool UpdateBannerUserDriver::offersGoToTheBar(const updateengine::UpdateItem& item,
                                              const updateengine::UpdateState& state) const {
  // A banner that does not attach to windows counts as having one, and no window is looked for
  // then.
  const bool windowAvailable = !banner_.attachesToWindows || UpdateBannerHost::chooseWindow() != nullptr;
  return UpdateBannerLogic::route(state.userInitiated, item.critical, item.informationOnly, banner_.isEnabled,
                                  windowAvailable) == UpdateBannerRoute::banner;
}

void UpdateBannerUserDriver::offerFound(const updateengine::UpdateItem& item, const updateengine::UpdateState& state,
                                        updateengine::ReplyAction reply) {
  if (!offersGoToTheBar(item, state)) {
    // A background offer that goes to the standard window still gets the badge. One the user asked
    // for does not.
    if (!state.userInitiated) banner_.setDockBadge();
    return standard_->offerFound(item, state, std::move(reply));
  }
  // An offer held before is let go without its reply.
  held_ = Held{item, state, std::move(reply)};
  // The banner can outlive this driver, so the handler holds a guarded pointer and does nothing
  // once the driver is gone.
  banner_.show(makeOffer(item, state), [driver = QPointer(this)](UpdateBannerChoice choice) {
    if (driver) driver->handleChoice(choice);
  });
}

void UpdateBannerUserDriver::handleChoice(UpdateBannerChoice choice) {
  if (!held_) return;
  // held_ is emptied before the reply runs. A second choice, or a new offer made from inside the
  // reply, then meets no leftover of this one.
  Held held = std::move(*std::exchange(held_, std::nullopt));
  // Set before the reply, which may start the download at once. Any other choice clears the frame
  // of an earlier Install.
  installFrame_ = choice == UpdateBannerChoice::install ? banner_.lastFrame() : std::nullopt;
  switch (choice) {
    case UpdateBannerChoice::install: return held.reply(UpdateReply::install);
    case UpdateBannerChoice::later: return held.reply(UpdateReply::later);
    case UpdateBannerChoice::skip: return held.reply(UpdateReply::skip);
    case UpdateBannerChoice::showFullWindow: return showInStandardWindow(held.item, held.state, std::move(held.reply));
  }
}

void UpdateBannerUserDriver::showInStandardWindow(const updateengine::UpdateItem& item,
                                                  const updateengine::UpdateState& state,
                                                  updateengine::ReplyAction reply) {
  // The offer goes first, so that the focus call after it has something to focus.
  standard_->offerFound(item, state, std::move(reply));
  if (standard_->answersUpdateInFocus()) standard_->updateInFocus();
}

void UpdateBannerUserDriver::updateInFocus() {
  // Through the banner's handler the standard driver takes the offer over and focuses it.
  if (held_) return banner_.dismiss(UpdateBannerChoice::showFullWindow);
  // Reached only when no offer is held, so an offer handed over above is not focused twice.
  if (standard_->answersUpdateInFocus()) standard_->updateInFocus();
}

void UpdateBannerUserDriver::dismissInstallation() {
  if (held_) {
    // Dropping the held offer destroys its reply uncalled. It goes before the bar is withdrawn, so
    // no late choice can answer.
    held_.reset();
    banner_.withdraw();
  }
  installFrame_.reset();
  // Also a badge set for an offer that went to the standard windows.
  banner_.clearDockBadge();
  standard_->dismissInstallation();
}

void UpdateBannerUserDriver::centreAfterInstall() const {
  // Without an Install choice in the bar there is no frame, and the engine's windows stay where
  // they are.
  if (installFrame_) UpdateBannerHost::centreUpdaterWindows(*installFrame_);
}

void UpdateBannerUserDriver::downloadStarted(updateengine::CancelAction cancel) {
  // The standard driver goes first because it may show or move its window in this step. Centring
  // before it would be undone.
  standard_->downloadStarted(std::move(cancel));
  centreAfterInstall();
}

void UpdateBannerUserDriver::extractionStarted() {
  standard_->extractionStarted();
  centreAfterInstall();
}

void UpdateBannerUserDriver::readyToInstall(updateengine::ReplyAction reply) {
  standard_->readyToInstall(std::move(reply));
  centreAfterInstall();
}

// Every other step is the standard driver's, with its values and actions as they came.

void UpdateBannerUserDriver::permissionRequested(const updateengine::PermissionRequest& request,
                                                 updateengine::PermissionReplyAction reply) {
  standard_->permissionRequested(request, std::move(reply));
}

void UpdateBannerUserDriver::userCheckStarted(updateengine::CancelAction cancel) {
  standard_->userCheckStarted(std::move(cancel));
}

void UpdateBannerUserDriver::releaseNotesLoaded(const std::string& data) { standard_->releaseNotesLoaded(data); }

void UpdateBannerUserDriver::releaseNotesFailed(const updateengine::UpdateError& error) {
  standard_->releaseNotesFailed(error);
}

void UpdateBannerUserDriver::noUpdateFound(const updateengine::UpdateError& error,
                                           updateengine::AcknowledgeAction acknowledge) {
  standard_->noUpdateFound(error, std::move(acknowledge));
}

void UpdateBannerUserDriver::updaterError(const updateengine::UpdateError& error,
                                          updateengine::AcknowledgeAction acknowledge) {
  standard_->updaterError(error, std::move(acknowledge));
}

void UpdateBannerUserDriver::downloadLengthExpected(std::uint64_t bytes) { standard_->downloadLengthExpected(bytes); }

void UpdateBannerUserDriver::downloadDataReceived(std::uint64_t bytes) { standard_->downloadDataReceived(bytes); }

void UpdateBannerUserDriver::extractionProgress(double fraction) { standard_->extractionProgress(fraction); }

void UpdateBannerUserDriver::installing(bool applicationTerminated, updateengine::RetryAction retryTerminating) {
  standard_->installing(applicationTerminated, std::move(retryTerminating));
}

void UpdateBannerUserDriver::installedAndRelaunched(bool relaunched, updateengine::AcknowledgeAction acknowledge) {
  standard_->installedAndRelaunched(relaunched, std::move(acknowledge));
}

}  // namespace updatebanner

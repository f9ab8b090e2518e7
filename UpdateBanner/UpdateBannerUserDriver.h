#pragma once
// The banner's user driver: an offer found in the background goes to the bar, every other offer
// and every other step to the engine's standard driver kept beside it. The user's choice in the
// bar becomes the engine's reply; after Install the engine's windows are centred over the window
// where the bar was. Main thread only.

#include <QObject>
#include <QRect>
#include <memory>
#include <optional>

#include "UpdateBanner/Engine/UpdateUserDriver.h"
#include "UpdateBanner/UpdateBanner.h"

namespace updatebanner {

class UpdateBannerUserDriver : public QObject, public updateengine::UpdateUserDriver {
  Q_OBJECT

 public:
  // The offer waiting for the user's choice in the bar, with the engine's reply for it.
  struct Held {
    updateengine::UpdateItem item;
    updateengine::UpdateState state;
    updateengine::ReplyAction reply;
  };

  UpdateBannerUserDriver(std::unique_ptr<updateengine::UpdateUserDriver> standard, UpdateBanner& banner,
                         QObject* parent = nullptr);
  ~UpdateBannerUserDriver() override;

  // The program's standard driver: the engine's own windows, with the banner's notes text.
  static std::unique_ptr<updateengine::UpdateUserDriver> programStandardDriver();

  updateengine::UpdateUserDriver& standard() const { return *standard_; }
  UpdateBanner& banner() const { return banner_; }
  const std::optional<QRect>& installFrame() const { return installFrame_; }
  const std::optional<Held>& held() const { return held_; }

  // The bar's offer for an item of the engine and its state.
  static UpdateBanner::Offer makeOffer(const updateengine::UpdateItem& item, const updateengine::UpdateState& state);
  // The user's choice in the bar; nothing when no offer is held.
  void handleChoice(UpdateBannerChoice choice);

  void offerFound(const updateengine::UpdateItem& item, const updateengine::UpdateState& state,
                  updateengine::ReplyAction reply) override;
  bool answersUpdateInFocus() const override { return true; }
  void updateInFocus() override;
  void dismissInstallation() override;

  void downloadStarted(updateengine::CancelAction cancel) override;
  void extractionStarted() override;
  void readyToInstall(updateengine::ReplyAction reply) override;

  void permissionRequested(const updateengine::PermissionRequest& request,
                           updateengine::PermissionReplyAction reply) override;
  void userCheckStarted(updateengine::CancelAction cancel) override;
  void releaseNotesLoaded(const std::string& data) override;
  void releaseNotesFailed(const updateengine::UpdateError& error) override;
  void noUpdateFound(const updateengine::UpdateError& error, updateengine::AcknowledgeAction acknowledge) override;
  void updaterError(const updateengine::UpdateError& error, updateengine::AcknowledgeAction acknowledge) override;
  void downloadLengthExpected(std::uint64_t bytes) override;
  void downloadDataReceived(std::uint64_t bytes) override;
  void extractionProgress(double fraction) override;
  void installing(bool applicationTerminated, updateengine::RetryAction retryTerminating) override;
  void installedAndRelaunched(bool relaunched, updateengine::AcknowledgeAction acknowledge) override;

 private:
  bool offersGoToTheBar(const updateengine::UpdateItem& item, const updateengine::UpdateState& state) const;
  void showInStandardWindow(const updateengine::UpdateItem& item, const updateengine::UpdateState& state,
                            updateengine::ReplyAction reply);
  void centreAfterInstall() const;

  std::unique_ptr<updateengine::UpdateUserDriver> standard_;
  UpdateBanner& banner_;
  std::optional<QRect> installFrame_;
  std::optional<Held> held_;
};

}  // namespace updatebanner

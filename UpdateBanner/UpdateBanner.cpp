/*
 * Carries one offer from show to its end, which is either dismiss with a choice or withdraw
 * without one. Showing stores the offer and handler, sets the badge and lets the host place the
 * bar; both endings drop the offer, stop the host and clear the badge. The badge is written and
 * removed only through the rules in UpdateBannerLogic, with badgeIsOurs_ remembering who set it.
 */
#include "UpdateBanner/UpdateBanner.h"

#include <QDesktopServices>
#include <QWidget>

#include "Sillwork/MainBundle.h"
#include "UpdateBanner/UpdateBannerHost.h"

namespace updatebanner {
namespace {

constexpr char badgeText[] = "1";

std::optional<std::string> toUTF8(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return text->toStdString();
}

bool isWebAddress(const QUrl& address) {
  const QString scheme = address.scheme().toLower();
  return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !address.host().isEmpty();
}

}  // namespace

UpdateBannerServices UpdateBannerServices::standard() {
  return {std::make_shared<InMemoryDockTile>(), std::make_shared<AccessibilityAnnouncer>(),
          [](const QUrl& address) { return QDesktopServices::openUrl(address); }, BannerTexts::process()};
}

UpdateBanner::UpdateBanner(UpdateBannerServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // Tracking starts here rather than with the first offer, so that the order of earlier
  // activations is already known when a window has to be chosen.
  UpdateBannerHost::trackActivations();
}

// Defined here because the header only forward-declares UpdateBannerHost, and unique_ptr needs the
// complete type to delete it.
UpdateBanner::~UpdateBanner() = default;

UpdateBanner& UpdateBanner::shared() {
  // Never destroyed: windows and the application object go first at exit.
  static UpdateBanner* const banner = new UpdateBanner;
  return *banner;
}

UpdateBannerHost& UpdateBanner::host() {
  if (!host_) host_ = std::make_unique<UpdateBannerHost>(*this);
  return *host_;
}

void UpdateBanner::setOffer(std::optional<Offer> offer) {
  // An equal offer emits no signal, so listeners hear only real changes.
  if (offer == offer_) return;
  offer_ = std::move(offer);
  emit offerChanged();
}

void UpdateBanner::show(Offer offer, Handler handler) {
  // The name and version are copied out first, because the offer is moved away on the next line.
  const QStringList announcement = {offer.appName, offer.version};
  setOffer(std::move(offer));
  handler_ = std::move(handler);
  setDockBadge();
  if (attachesToWindows) {
    // A bar from an earlier offer has to leave before a new one is attached: attach overwrites the
    // host's record of the old one. Observing starts even if no window is eligible now, so that a
    // later activation can still bring the bar up.
    host().detach();
    host().startObserving();
    if (QWidget* window = UpdateBannerHost::chooseWindow()) host().attach(window);
  }
  if (usesDockBadge) {
    announce(
        texts().text(QStringLiteral("%@ %@ is available. The update bar is at the top of the window."), announcement));
  }
}

void UpdateBanner::dismiss(UpdateBannerChoice choice) {
  // The handler is taken out before anything else and called last. It therefore runs once, and if
  // it calls show for a new offer, the clean-up here is already done and cannot remove the new bar
  // or handler.
  Handler handler = std::move(handler_);
  handler_ = nullptr;
  // The frame must be read before the host stops, since stopping forgets the window. When the bar
  // is on no window, the one it would choose now is used.
  QWidget* window = host().window();
  if (!window) window = UpdateBannerHost::chooseWindow();
  lastFrame_ = window ? std::optional<QRect>(window->frameGeometry()) : std::nullopt;
  setOffer(std::nullopt);
  host().stop();
  clearDockBadge();
  if (handler) handler(choice);
}

void UpdateBanner::withdraw() {
  handler_ = nullptr;
  setOffer(std::nullopt);
  host().stop();
  clearDockBadge();
}

void UpdateBanner::setDockBadge() {
  if (!usesDockBadge) return;
  // Another program's label, say "3", gives no value here, so neither the tile nor the ownership
  // flag changes.
  if (UpdateBannerLogic::badgeLabel(toUTF8(services_.dockTile->badgeLabel()), badgeText)) {
    services_.dockTile->setBadgeLabel(QString::fromLatin1(badgeText));
    badgeIsOurs_ = true;
  }
}

void UpdateBanner::clearDockBadge() {
  if (!usesDockBadge) return;
  if (UpdateBannerLogic::shouldClearBadge(toUTF8(services_.dockTile->badgeLabel()), badgeIsOurs_, badgeText)) {
    services_.dockTile->setBadgeLabel(std::nullopt);
  }
  // Ownership ends even if the label was left alone, so a later clear cannot remove a "1" that
  // somebody else has set since.
  badgeIsOurs_ = false;
}

void UpdateBanner::announce(const QString& text) { services_.announcer->announce(text); }

bool UpdateBanner::openAddress(const QUrl& address) const {
  // The opener is tested before the call because calling an empty std::function throws.
  return isWebAddress(address) && services_.openAddress && services_.openAddress(address);
}

void UpdateBanner::preview(const QString& version, const QString& notes) {
  const auto& shortVersion = sillwork::MainBundle::main().shortVersion;
  Offer offer{appName(), version,      shortVersion ? QString::fromStdString(*shortVersion) : QStringLiteral("1.0"),
              notes,     std::nullopt, UpdateBannerStage::notDownloaded};
  show(std::move(offer), [](UpdateBannerChoice) {});
}

QString UpdateBanner::appName() {
  const auto& bundle = sillwork::MainBundle::main();
  if (bundle.displayName) return QString::fromStdString(*bundle.displayName);
  if (bundle.name) return QString::fromStdString(*bundle.name);
  return QString::fromStdString(bundle.processName);
}

}  // namespace updatebanner

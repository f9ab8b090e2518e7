#include "Vellumrix/Shell/Updater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "UpdateBanner/Engine/FeedEngine.h"
#include "UpdateBanner/Engine/FeedFetch.h"
#include "Vellumrix/BuildSettings.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Platform/Alert.h"
#include "Vellumrix/Platform/FileUpdateStore.h"
#include "Vellumrix/Views/WindowOpening.h"

namespace vx::shell {
namespace {

using updatebanner::UpdateBannerController;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The program's engine: the feed at the build's address (none by default, and then no network
// at all), with what it remembers kept in its own file.
std::unique_ptr<updateengine::UpdateEngine> programEngine(updateengine::UpdateUserDriver& driver, void*) {
  updateengine::FeedEngine::Services services;
  services.store = std::make_shared<platform::FileUpdateStore>();
  return std::make_unique<updateengine::FeedEngine>(
      updateengine::FeedEngine::Settings::forProgram(vx::build::updateFeedURL), driver, std::move(services));
}

QNetworkRequest probeRequest(const QUrl& address) {
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // As far as the engine's own read goes: Qt's default of 50 lets a feed that redirects to
  // itself take dozens of requests.
  request.setMaximumRedirectsAllowed(updateengine::maximumFeedRedirects);
  return request;
}

// The final answer's status; none when the feed never answered: no connection, a transport or
// TLS failure, the time limit, or a redirect that was refused or went on too long.
std::optional<int> finalStatus(QNetworkReply& reply) {
  switch (reply.error()) {
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::OperationCanceledError: return std::nullopt;
    default: break;
  }
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::nullopt;
  return status.toInt();
}

}  // namespace

Updater::Updater(Services services, updatebanner::UpdateBanner& banner, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  if (!services_.controller.makeEngine) services_.controller.makeEngine = &programEngine;
  if (!services_.presentAlert) services_.presentAlert = &presentModalAlert;
  if (!services_.makeNetwork) services_.makeNetwork = [] { return std::make_unique<QNetworkAccessManager>(); };
  controller_ = std::make_unique<UpdateBannerController>(true, nullptr, banner, std::move(services_.controller));
}

Updater::~Updater() {
  if (probe_) {
    probe_->disconnect(this);
    probe_->abort();
  }
}

Updater& Updater::shared() {
  // Never destroyed: windows and the application object go first at exit.
  static Updater* const updater = new Updater({});
  return *updater;
}

void Updater::checkForUpdates() {
  if (checking_) return;
  const auto address = controller_->updater().feedAddress();
  if (!address) return controller_->checkForUpdates();
  checking_ = true;
  probeFeed(*address, [this](ProbeResult result) { probeEnded(result); });
}

void Updater::probeEnded(ProbeResult result) {
  checking_ = false;
  switch (result) {
    case ProbeResult::proceed: return controller_->checkForUpdates();
    case ProbeResult::upToDate: {
      const std::string name = appName().toStdString();
      return showAlert(qs(localized("You’re up to date")),
                       qs(localizedFormat("%@ %@ is the newest version. %@ checks for updates on its own and will let "
                                          "you know when there’s a new one.",
                                          {name, appVersion().toStdString(), name})));
    }
    case ProbeResult::failed:
      return showAlert(qs(localized("Couldn’t check for updates")),
                       qs(localizedFormat("Check your internet connection and try again. %@ also checks on its own "
                                          "about once a day.",
                                          {appName().toStdString()})));
  }
}

void Updater::probeFeed(const QUrl& address, std::function<void(ProbeResult)> done) {
  if (!network_) network_ = services_.makeNetwork();
  QNetworkReply* reply = network_->head(probeRequest(address));
  probe_ = reply;
  // Qt's own transfer timeout counts only silence: a feed that trickles its answer must still end.
  auto* bound = new QTimer(reply);
  bound->setSingleShot(true);
  connect(bound, &QTimer::timeout, reply, &QNetworkReply::abort);
  bound->start(services_.probeBound);
  connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
    const auto status = finalStatus(*reply);
    reply->deleteLater();
    const ProbeResult result = status ? verdict(*status) : ProbeResult::failed;
    // Delivered from the event loop, not from inside the reply's signal: an alert runs modally.
    QTimer::singleShot(0, this, [done, result] { done(result); });
  });
}

Updater::ProbeResult Updater::verdict(int status) {
  if ((status >= 200 && status <= 299) || status == 405 || status == 501) return ProbeResult::proceed;
  if (status == 404 || status == 410) return ProbeResult::upToDate;
  return ProbeResult::failed;
}

QString Updater::appName(const sillwork::MainBundle& bundle) {
  if (bundle.displayName) return qs(*bundle.displayName);
  if (bundle.name) return qs(*bundle.name);
  return qs(localized("This app"));
}

QString Updater::appVersion(const sillwork::MainBundle& bundle) { return qs(bundle.shortVersion.value_or("")); }

void Updater::showAlert(const QString& title, const QString& message) {
  views::activateApplication();
  services_.presentAlert(title, message);
}

void Updater::presentModalAlert(const QString& title, const QString& message) {
  platform::runAlert(QMessageBox::Information, title, message);
}

}  // namespace vx::shell

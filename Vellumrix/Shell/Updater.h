#pragma once
// The program's owner of the update machinery and the target of "Check for Updates…". Made once at
// launch, it makes the banner's controller, which starts the engine; the engine then checks on its
// own. A check the user asks for first sends one HEAD request to the feed: a reachable feed lets
// the engine check, a feed that is gone means the program is up to date, and anything else is a
// failed check, each said in an alert of its own. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "Sillwork/MainBundle.h"
#include "UpdateBanner/UpdateBannerController.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace vx::shell {

class Updater : public QObject {
  Q_OBJECT

 public:
  enum class ProbeResult { proceed, upToDate, failed };

  // Shows an alert with a title and a message and returns when it is closed.
  using AlertPresenter = std::function<void(const QString& title, const QString& message)>;
  using NetworkFactory = std::function<std::unique_ptr<QNetworkAccessManager>()>;

  static constexpr std::chrono::milliseconds probeTimeLimit{15000};

  struct Services {
    // The engine, standard driver and log of the controller; the default engine is the program's
    // feed engine, with the update state kept in its file.
    updatebanner::UpdateBannerController::Services controller;
    AlertPresenter presentAlert;  // default: a modal message box
    NetworkFactory makeNetwork;   // default: a plain network access manager, made at the first probe
    std::chrono::milliseconds probeBound = probeTimeLimit;
  };

  explicit Updater(Services services, updatebanner::UpdateBanner& banner = updatebanner::UpdateBanner::shared(),
                   QObject* parent = nullptr);
  ~Updater() override;

  // The one updater of the process, made on first use; it lives until the process ends.
  static Updater& shared();

  updatebanner::UpdateBannerController& controller() const { return *controller_; }
  bool checking() const { return checking_; }

  // The user's check: returns at once; an alert or the engine's own windows follow. Ignored while
  // a probe runs.
  void checkForUpdates();
  // One HEAD request to the feed; the verdict arrives on the main thread, once.
  void probeFeed(const QUrl& address, std::function<void(ProbeResult)> done);
  // The verdict for the final HTTP status of the feed.
  static ProbeResult verdict(int status);

  // Display name, else name, else "This app"; an empty name counts.
  static QString appName(const sillwork::MainBundle& bundle = sillwork::MainBundle::main());
  // The short version, else empty.
  static QString appVersion(const sillwork::MainBundle& bundle = sillwork::MainBundle::main());
  // Brings the program forward, then presents the alert.
  void showAlert(const QString& title, const QString& message);

  // The program's alert: an informational message box, plain text, one "OK", run modally.
  static void presentModalAlert(const QString& title, const QString& message);

 private:
  void probeEnded(ProbeResult result);

  Services services_;
  std::unique_ptr<updatebanner::UpdateBannerController> controller_;
  bool checking_ = false;
  std::unique_ptr<QNetworkAccessManager> network_;
  QPointer<QNetworkReply> probe_;
};

}  // namespace vx::shell

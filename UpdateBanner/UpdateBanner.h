#pragma once
// The in-window update banner's model: the offer the bar shows, who receives the user's choice,
// the host that puts the bar on a window, and the badge that goes with an offer. Main thread only.

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "UpdateBanner/Announcer.h"
#include "UpdateBanner/BannerTexts.h"
#include "UpdateBanner/DockTile.h"
#include "UpdateBanner/Logic/UpdateBannerLogic.h"

namespace updatebanner {

class UpdateBannerHost;

// Opens a web address in the user's browser; false when nothing opened it.
using AddressOpener = std::function<bool(const QUrl&)>;

struct UpdateBannerServices {
  std::shared_ptr<DockTile> dockTile;
  std::shared_ptr<Announcer> announcer;
  AddressOpener openAddress;
  BannerTexts texts;

  // The program's: a badge kept in memory, accessibility alerts, the desktop's browser, and the
  // texts of `BannerTexts::process()`.
  static UpdateBannerServices standard();
};

class UpdateBanner : public QObject {
  Q_OBJECT

 public:
  struct Offer {
    QString appName;
    QString version;
    QString currentVersion;
    QString notes;
    std::optional<QUrl> notesURL;
    UpdateBannerStage stage = UpdateBannerStage::notDownloaded;

    bool operator==(const Offer&) const = default;
    bool hasNotes() const { return !notes.isEmpty() || notesURL.has_value(); }
    std::vector<UpdateBannerAction> actions() const { return UpdateBannerLogic::actions(stage, hasNotes()); }
  };
  using Handler = std::function<void(UpdateBannerChoice)>;

  explicit UpdateBanner(UpdateBannerServices services = UpdateBannerServices::standard(), QObject* parent = nullptr);
  ~UpdateBanner() override;

  // The one banner of the process, made on first use; it lives until the process ends.
  static UpdateBanner& shared();

  const std::optional<Offer>& offer() const { return offer_; }
  std::optional<QRect> lastFrame() const { return lastFrame_; }
  bool badgeIsOurs() const { return badgeIsOurs_; }
  UpdateBannerHost& host();
  const BannerTexts& texts() const { return services_.texts; }

  // Switches the program never turns; they notify nobody.
  bool isEnabled = true;
  bool attachesToWindows = true;
  bool usesDockBadge = true;

  // Shows the offer and remembers who receives the choice; a handler there before is dropped uncalled.
  void show(Offer offer, Handler handler);
  // Hides the bar, then hands the choice to the handler, once.
  void dismiss(UpdateBannerChoice choice);
  // The offer ends without a choice (the engine ended it): offer and handler go, the handler uncalled,
  // the bar leaves its window and the badge is cleared; `lastFrame` stays as it was.
  void withdraw();
  void setDockBadge();
  void clearDockBadge();
  void announce(const QString& text);
  // Opens a release-notes address when it is a web address (http or https); anything else opens
  // nothing, as an address no application opens.
  bool openAddress(const QUrl& address) const;
  // A sample offer of this program with a handler that does nothing.
  void preview(const QString& version, const QString& notes);

  // The program's name for offers: display name, else name, else the executable's file name.
  static QString appName();

 signals:
  void offerChanged();

 private:
  void setOffer(std::optional<Offer> offer);

  UpdateBannerServices services_;
  std::optional<Offer> offer_;
  Handler handler_;
  std::unique_ptr<UpdateBannerHost> host_;
  std::optional<QRect> lastFrame_;
  bool badgeIsOurs_ = false;
};

}  // namespace updatebanner

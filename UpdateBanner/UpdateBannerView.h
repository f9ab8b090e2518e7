#pragma once
// The update bar: one line across the top of a window with the offered version, a text that
// shortens to fit, and the buttons for the offer's stage; What’s New opens the release notes in a
// popover. It shows the banner's offer and nothing when there is none.

#include <QPointer>
#include <QWidget>
#include <map>

#include "UpdateBanner/Logic/UpdateBannerLogic.h"

class QHBoxLayout;
class QPushButton;

namespace updatebanner {

class UpdateBanner;
class OfferText;
class ReleaseNotesPopover;

class UpdateBannerView : public QWidget {
  Q_OBJECT

 public:
  explicit UpdateBannerView(UpdateBanner& banner, QWidget* parent = nullptr);
  ~UpdateBannerView() override;

  // Whether the release-notes popover is open.
  bool showNotes() const;
  // "Restart to Update" while installing, "Install" otherwise.
  QString installTitle() const;
  // The offer text as shown at the current width.
  QString offerText() const;
  QPushButton* button(UpdateBannerAction action) const;
  QWidget* notesPopover() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void addButton(UpdateBannerAction action);
  void press(UpdateBannerAction action);
  void openNotes();
  void closeNotes();
  QString text(const char* key, const QStringList& arguments = {}) const;

  UpdateBanner& banner_;
  QHBoxLayout* row_;
  QWidget* icon_;
  OfferText* offerText_;
  std::map<UpdateBannerAction, QPushButton*> buttons_;
  QPointer<ReleaseNotesPopover> popover_;
};

}  // namespace updatebanner

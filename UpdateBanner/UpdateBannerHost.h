#pragma once
// Puts the banner's bar into one of the application's windows and keeps it there while an offer
// shows: under the menu bar and tool bars of a window with a title bar, over the top of the
// content otherwise. While observing, it follows the windows: the bar leaves a window that is
// hidden, closed or minimised and comes back when a window is activated.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <utility>
#include <vector>

#include "UpdateBanner/Logic/UpdateBannerLogic.h"
#include "UpdateBanner/UpdateBannerView.h"

class QMainWindow;
class QToolBar;
class QWidget;

namespace updatebanner {

class UpdateBanner;

class UpdateBannerHost : public QObject {
  Q_OBJECT

 public:
  explicit UpdateBannerHost(UpdateBanner& banner);
  ~UpdateBannerHost() override;

  // Puts a new bar into the window.
  void attach(QWidget* window);
  void detach();
  // Starts following the windows, once.
  void startObserving();
  void stop();
  // Puts the bar on the chosen window when an offer shows and the bar is on none.
  void attachIfNeeded();

  QWidget* window() const { return window_; }
  UpdateBannerView* view() const { return view_; }
  bool isObserving() const { return observing_; }

  // Starts noting the order in which windows are activated, which stands in for their stacking.
  static void trackActivations();
  // The window for the bar, or none.
  static QWidget* chooseWindow();
  // The application's windows, most recently activated first, with their facts.
  static std::vector<std::pair<QWidget*, UpdateWindowCandidate>> windowCandidates();
  static UpdateWindowCandidate candidate(QWidget* window);
  // One of the update engine's own windows (marked by the engine, itself or a parent).
  static bool isUpdaterWindow(const QWidget* window);
  // Centres the engine's visible windows on the frame; their sizes stay.
  static void centreUpdaterWindows(const QRect& frame);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void windowGoing();
  void placeInToolBarArea(QMainWindow* window, UpdateBannerView* view);
  bool placeOverContent(QWidget* window, UpdateBannerView* view);

  UpdateBanner& banner_;
  QPointer<QWidget> window_;
  QPointer<UpdateBannerView> view_;
  // The row under a main window's tool bars that carries the bar, or none.
  QPointer<QToolBar> accessory_;
  bool lineBreak_ = false;
  // The bar laid over the top of the content, and that content, or none.
  QPointer<QWidget> overlay_;
  QPointer<QWidget> content_;
  QMetaObject::Connection gone_;
  bool observing_ = false;
};

}  // namespace updatebanner

/*
 * Chooses a window for the bar, places it there and moves it on when that window goes away. Window
 * facts are gathered in activation order, UpdateBannerLogic picks one, and attach puts the bar in
 * a tool bar row or over the content. An application-wide event filter then watches for the window
 * being hidden or minimised; detach runs at once and a new choice is made on the next event loop
 * turn. The members are QPointers because windows and their children may be deleted by others at
 * any time.
 */
#include "UpdateBanner/UpdateBannerHost.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QProxyStyle>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "UpdateBanner/Engine/UpdaterWindowMark.h"
#include "UpdateBanner/UpdateBanner.h"
#include "UpdateBanner/UpdateBannerView.h"

namespace updatebanner {
namespace {

constexpr int minimumBarHeight = 30;
constexpr char windowNumberProperty[] = "updatebanner.windowNumber";

// A dialog or a tool window: a panel, never the bar's window.
bool isPanel(const QWidget* window) {
  return qobject_cast<const QDialog*>(window) != nullptr || window->windowType() == Qt::Tool;
}

// A plain top-level window, as a document window is.
bool canBecomeMain(const QWidget* window) { return window->windowType() == Qt::Window && !isPanel(window); }

// X11 gives no stacking order: the windows in the order they were last activated stand in for it.
class ActivationOrder : public QObject {
 public:
  static ActivationOrder& shared() {
    static auto* const order = new ActivationOrder;
    return *order;
  }

  // Most recently activated first, then the windows never activated in the application's order.
  std::vector<QWidget*> frontToBack() {
    noteActive();
    std::vector<QWidget*> windows;
    for (const auto& window : recent_) {
      // An entry may be null because its window was deleted, or may have been put inside another
      // window since it was activated; both are passed over.
      if (window && window->isWindow()) windows.push_back(window);
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->windowType() != Qt::Desktop && std::find(windows.begin(), windows.end(), window) == windows.end()) {
        windows.push_back(window);
      }
    }
    return windows;
  }

  // The last activated window that can become main.
  QWidget* mainWindow() {
    // Panels are skipped, so when a dialog is activated over a document window, the dialog is the
    // key window while the document stays main.
    noteActive();
    for (const auto& window : recent_) {
      if (window && window->isWindow() && canBecomeMain(window)) return window;
    }
    return nullptr;
  }

  void track() {
    // Before the application object exists this does nothing and leaves tracking_ false, so the
    // next call tries again.
    if (!tracking_ && qApp) {
      qApp->installEventFilter(this);
      tracking_ = true;
    }
  }

  // Windows activated before the tracking began: at least the active one is known.
  void noteActive() {
    track();
    QWidget* active = QApplication::activeWindow();
    if (active && (recent_.empty() || recent_.front() != active)) noteActivated(active);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      // Qt passes WindowActivate on to child widgets too; only the window itself belongs in the
      // list.
      if (widget->isWindow()) noteActivated(widget);
    }
    return false;
  }

 private:
  void noteActivated(QWidget* window) {
    // One pass drops deleted windows and the window's older entry, so the list holds no duplicates
    // and does not grow with closed windows. Activating C in A, B, C gives C, A, B.
    std::erase_if(recent_, [window](const QPointer<QWidget>& w) { return !w || w == window; });
    recent_.insert(recent_.begin(), window);
  }

  std::vector<QPointer<QWidget>> recent_;
  bool tracking_ = false;
};

// Numbers the window on first request and keeps the number as a property on it, so repeated calls
// agree. Numbers count up from 1 and are not reused in the process, whereas the address of a
// deleted window could be.
std::int64_t windowNumber(QWidget* window) {
  static std::int64_t next = 1;
  QVariant number = window->property(windowNumberProperty);
  if (!number.isValid()) {
    number = QVariant::fromValue<qlonglong>(next++);
    window->setProperty(windowNumberProperty, number);
  }
  return number.toLongLong();
}

// The bar's row fills its tool bar to the edges.
class FlushToolBarStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_ToolBarFrameWidth:
      case PM_ToolBarItemMargin:
      case PM_ToolBarItemSpacing:
      case PM_ToolBarHandleExtent: return 0;
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

}  // namespace

UpdateBannerHost::UpdateBannerHost(UpdateBanner& banner) : banner_(banner) { trackActivations(); }

void UpdateBannerHost::trackActivations() { ActivationOrder::shared().track(); }

UpdateBannerHost::~UpdateBannerHost() { stop(); }

// Expects that no bar is attached, since the members describing the old one are overwritten;
// callers detach first or check window_.
void UpdateBannerHost::attach(QWidget* window) {
  if (!window) return;
  auto* view = new UpdateBannerView(banner_);
  // The bar is never lower than 30: a hint of 24 gives 30, a hint of 41 stays 41.
  const int height = std::max(minimumBarHeight, view->sizeHint().height());
  view->setFixedHeight(height);
  auto* mainWindow = qobject_cast<QMainWindow*>(window);
  const bool titled = candidate(window).hasTitleBar;
  // A tool bar row needs a QMainWindow, so a titled window of another class gets the overlay as
  // well.
  if (UpdateBannerLogic::placement(titled) == UpdateBannerPlacement::titlebarAccessory && mainWindow) {
    placeInToolBarArea(mainWindow, view);
  } else if (!placeOverContent(window, view)) {
    // Placement fails before the view has a parent, so nobody else would delete it. The host stays
    // without a window and can try again later.
    delete view;
    return;
  }
  window_ = window;
  view_ = view;
  // Qt clears QPointers to an object before it emits destroyed, so the detach that follows finds
  // window_ null and does not touch the dying window.
  gone_ = connect(window, &QObject::destroyed, this, [this] {
    if (observing_) windowGoing();
  });
}

void UpdateBannerHost::placeInToolBarArea(QMainWindow* window, UpdateBannerView* view) {
  auto* row = new QToolBar(window);
  row->setObjectName(QStringLiteral("UpdateBannerRow"));
  row->setMovable(false);
  row->setFloatable(false);
  // Hiding this action keeps the row out of the main window's context menu of tool bars, where the
  // user could switch it off.
  row->toggleViewAction()->setVisible(false);
  auto* style = new FlushToolBarStyle;
  // setStyle does not take ownership; as a child of the row, the style is deleted with it.
  style->setParent(row);
  row->setStyle(style);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(view);
  // Under every tool bar the window has, on a line of its own.
  const auto toolBars = window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
  // The row is already a child of the window and must not count itself. Hidden tool bars take no
  // space, so they call for no line break.
  const bool others = std::any_of(toolBars.begin(), toolBars.end(), [&](QToolBar* bar) {
    return bar != row && !bar->isHidden() && window->toolBarArea(bar) == Qt::TopToolBarArea;
  });
  window->addToolBar(Qt::TopToolBarArea, row);
  if (others) window->insertToolBarBreak(row);
  // Remembered so that detach removes a break only if one was added here.
  lineBreak_ = others;
  accessory_ = row;
}

bool UpdateBannerHost::placeOverContent(QWidget* window, UpdateBannerView* view) {
  auto* mainWindow = qobject_cast<QMainWindow*>(window);
  QWidget* content = mainWindow ? mainWindow->centralWidget() : window;
  // A main window may have no central widget, and then there is nothing to lay the bar over.
  if (!content) return false;
  // setParent hides a widget, so the show below is needed. The bar covers the top of the content
  // without moving its layout, and the filter installed on the content keeps the bar's width in
  // step.
  view->setParent(content);
  view->setGeometry(0, 0, content->width(), view->height());
  view->raise();
  view->show();
  content->installEventFilter(this);
  overlay_ = view;
  content_ = content;
  return true;
}

void UpdateBannerHost::detach() {
  // Cut first, so that the later destruction of a window the bar has already left does not detach
  // it from its next one.
  disconnect(gone_);
  if (accessory_) {
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window_.data())) {
      // The break is found through the row's position, so it goes while the row is still in the
      // layout.
      if (lineBreak_) mainWindow->removeToolBarBreak(accessory_);
      mainWindow->removeToolBar(accessory_);
    }
    accessory_->hide();
    // The bar's own button may be what dismissed it: it goes once its click is over.
    accessory_->deleteLater();
  }
  if (overlay_) {
    overlay_->hide();
    overlay_->deleteLater();
  }
  // The content outlives the bar, so the filter has to be taken off explicitly.
  if (content_) content_->removeEventFilter(this);
  // Cleared at once although deletion is still pending, so a new bar can be attached in the same
  // turn.
  accessory_ = nullptr;
  overlay_ = nullptr;
  content_ = nullptr;
  view_ = nullptr;
  window_ = nullptr;
  lineBreak_ = false;
}

void UpdateBannerHost::startObserving() {
  if (observing_ || !qApp) return;
  qApp->installEventFilter(this);
  observing_ = true;
}

void UpdateBannerHost::stop() {
  detach();
  if (observing_ && qApp) qApp->removeEventFilter(this);
  observing_ = false;
}

void UpdateBannerHost::attachIfNeeded() {
  // Also guards delayed calls: by the time one runs, the offer may have ended or an activation may
  // have placed the bar already.
  if (!banner_.offer() || window_) return;
  if (QWidget* window = chooseWindow()) attach(window);
}

void UpdateBannerHost::windowGoing() {
  detach();
  // By the next turn a closing window is gone and a minimised one no longer eligible.
  QTimer::singleShot(0, this, [this] { attachIfNeeded(); });
}

bool UpdateBannerHost::eventFilter(QObject* watched, QEvent* event) {
  // This part works whether or not the host is observing. A raise is put off by a turn because
  // ChildAdded arrives before the new child is fully set up; with the bar as the timer's context,
  // deleting the bar cancels the call.
  if (watched == content_ && overlay_) {
    if (event->type() == QEvent::Resize) overlay_->setGeometry(0, 0, content_->width(), overlay_->height());
    // A view the content adds later would cover the bar.
    if (event->type() == QEvent::ChildAdded)
      QTimer::singleShot(0, overlay_, [overlay = overlay_] { overlay->raise(); });
  }
  if (!observing_ || !watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  switch (event->type()) {
    // Closing a window hides it too, so this case covers both.
    case QEvent::Hide:
      if (widget == window_) windowGoing();
      break;
    case QEvent::WindowStateChange:
      // The same event reports restoring and maximising, hence the check of the present state.
      if (widget == window_ && widget->isMinimized()) windowGoing();
      break;
    case QEvent::WindowActivate:
      // If no window was eligible when the bar lost its last one, an activation is the next chance
      // to place it.
      if (!window_) attachIfNeeded();
      break;
    default: break;
  }
  return false;
}

QWidget* UpdateBannerHost::chooseWindow() {
  const auto candidates = windowCandidates();
  std::vector<UpdateWindowCandidate> facts;
  for (const auto& [window, fact] : candidates) facts.push_back(fact);
  const auto chosen = UpdateBannerLogic::pickWindow(facts);
  if (!chosen) return nullptr;
  // The rule returns only an id; since each window has its own number, the first match is the
  // chosen window.
  for (const auto& [window, fact] : candidates) {
    if (fact.id == *chosen) return window;
  }
  return nullptr;
}

std::vector<std::pair<QWidget*, UpdateWindowCandidate>> UpdateBannerHost::windowCandidates() {
  std::vector<std::pair<QWidget*, UpdateWindowCandidate>> candidates;
  for (QWidget* window : ActivationOrder::shared().frontToBack()) candidates.emplace_back(window, candidate(window));
  return candidates;
}

UpdateWindowCandidate UpdateBannerHost::candidate(QWidget* window) {
  const Qt::WindowFlags flags = window->windowFlags();
  UpdateWindowCandidate c;
  c.id = windowNumber(window);
  c.isVisible = window->isVisible();
  c.isMiniaturized = window->isMinimized();
  c.isKey = window == QApplication::activeWindow();
  c.isPanel = isPanel(window);
  c.canBecomeMain = canBecomeMain(window);
  // Either hint, always above or always below other windows, rules a window out.
  c.isNormalLevel = !(flags & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint));
  c.isSheet = window->windowModality() == Qt::WindowModal && window->parentWidget() != nullptr;
  c.isUpdaterWindow = isUpdaterWindow(window);
  c.hasTitleBar = !(flags & Qt::FramelessWindowHint);
  c.isMain = window == ActivationOrder::shared().mainWindow();
  // The size limits apply to the frame, decorations included: content 140 high under a 28 high
  // title bar counts as 168 and passes the minimum of 160.
  const QRect frame = window->frameGeometry();
  c.width = frame.width();
  c.height = frame.height();
  return c;
}

bool UpdateBannerHost::isUpdaterWindow(const QWidget* window) { return updateengine::isUpdaterWindow(window); }

void UpdateBannerHost::centreUpdaterWindows(const QRect& frame) {
  // Dividing by 2.0 keeps the half: a frame at x 100, 801 wide, has its middle at 500.5, and a
  // window 400 wide then starts at 300.5 before rounding.
  const double middleX = frame.x() + frame.width() / 2.0;
  const double middleY = frame.y() + frame.height() / 2.0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || !isUpdaterWindow(window)) continue;
    // move() positions a window by its frame, so the frame size is the one to centre with.
    const QRect own = window->frameGeometry();
    // std::round takes halves away from zero: 300.5 is 301, -700.5 is -701.
    window->move(static_cast<int>(std::round(middleX - own.width() / 2.0)),
                 static_cast<int>(std::round(middleY - own.height() / 2.0)));
  }
}

}  // namespace updatebanner

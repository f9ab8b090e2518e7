#include "Vellumrix/Shell/Scenes.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "Vellumrix/BuildSettings.h"
#include "Vellumrix/Shell/ProgramBundle.h"
#include "Vellumrix/Views/HelpView.h"
#include "Vellumrix/Views/MainView.h"
#include "Vellumrix/Views/SettingsView.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::shell {
namespace {

void bringForward(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
}

QMainWindow* hosting(QWidget* content, const QString& title) {
  auto* window = new QMainWindow;
  window->setCentralWidget(content);
  window->setWindowTitle(title);
  return window;
}

}  // namespace

Scenes::Scenes(AppModel& model, Dressing dress, QObject* parent)
    : QObject(parent), model_(model), dress_(std::move(dress)) {
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
    if (QWidget* window = QApplication::activeWindow()) front_ = window;
  });
}

QMainWindow* Scenes::window(std::string_view id) const {
  if (id == "main") return main_;
  if (id == "help") return help_;
  if (id == "settings") return settings_;
  return nullptr;
}

QMainWindow* Scenes::open(std::string_view id) {
  if (retired_) return nullptr;
  QMainWindow* window = this->window(id);
  if (window == nullptr) {
    window = make(id);
    if (window == nullptr) return nullptr;
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (dress_) dress_(window, id);
    place(*window, id);
    emit windowMade(window, QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
    // The window manager's frame is known once the window is on screen: it is fitted again then.
    window->winId();  // its window handle, before it shows
    window->windowHandle()->installEventFilter(this);
  }
  bringForward(window);
  front_ = window;
  return window;
}

QRect Scenes::placement(QSize size, const QRect& over, const QRect& screen) {
  QRect frame(QPoint(), size);
  frame.moveCenter(over.isEmpty() ? screen.center() : over.center());
  return inside(frame, screen);
}

QRect Scenes::inside(QRect frame, const QRect& screen) {
  frame.setSize(frame.size().boundedTo(screen.size()));
  frame.moveLeft(std::clamp(frame.left(), screen.left(), screen.right() + 1 - frame.width()));
  frame.moveTop(std::clamp(frame.top(), screen.top(), screen.bottom() + 1 - frame.height()));
  return frame;
}

namespace {

QMargins frameOf(const QWidget& window) {
  const QRect outer = window.frameGeometry(), inner = window.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// The content keeps the least size it asks for only while the window, frame included, still fits
// the screen; below that its panels scroll.
void fitLeastSize(QMainWindow& window, const QSize& room) {
  QWidget* content = window.centralWidget();
  if (content == nullptr) return;
  const QSize over = window.minimumSizeHint().expandedTo(window.minimumSize()) - room;
  const QSize least = content->minimumSize();
  content->setMinimumSize(std::max(0, least.width() - std::max(0, over.width())),
                          std::max(0, least.height() - std::max(0, over.height())));
  window.layout()->activate();  // the window's least size follows now, not on the next turn
}

}  // namespace

void Scenes::fit(QMainWindow& window, const QRect& available, const QMargins& frame, const QRect& over) {
  fitLeastSize(window, available.size().shrunkBy(frame));
  const QSize size = window.size().expandedTo(window.minimumSizeHint());
  const QRect outer =
      over.isNull() ? inside(QRect(window.geometry().marginsAdded(frame).topLeft(), size.grownBy(frame)), available)
                    : placement(size.grownBy(frame), over, available);
  window.resize(outer.size().shrunkBy(frame));
  window.move(outer.topLeft());
}

// Where the user left it earlier in this run; else centred over the main window (the main window
// over the screen), wholly on screen. The window manager's frame is not known before the first
// showing: the main window's stands in for it.
void Scenes::place(QMainWindow& window, std::string_view id) {
  window.installEventFilter(this);
  QMainWindow* over = main_ && main_->isVisible() && main_ != &window ? main_.data() : nullptr;
  QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect available = availableArea_(*screen);
  const QMargins frame = over ? frameOf(*over) : QMargins();
  if (auto left = leftAt_.find(id); left != leftAt_.end()) {
    window.setGeometry(left->second);
    return fit(window, available, frame);
  }
  fit(window, available, frame, over ? over->frameGeometry() : available);
}

// Once first on screen, framed by the window manager.
void Scenes::refitFramed(QWindow* handle) {
  if (!handle->isExposed()) return;
  handle->removeEventFilter(this);
  for (QMainWindow* window : {main_.data(), help_.data(), settings_.data()}) {
    if (window == nullptr || window->windowHandle() != handle) continue;
    if (QScreen* screen = window->screen()) fit(*window, availableArea_(*screen), frameOf(*window));
  }
}

bool Scenes::eventFilter(QObject* watched, QEvent* event) {
  if (auto* handle = qobject_cast<QWindow*>(watched); handle && event->type() == QEvent::Expose) refitFramed(handle);
  if (event->type() == QEvent::Close) {
    for (std::string_view id : {"help", "settings"}) {
      if (watched == window(id)) leftAt_[std::string(id)] = static_cast<QWidget*>(watched)->geometry();
    }
  }
  return QObject::eventFilter(watched, event);
}

QMainWindow* Scenes::make(std::string_view id) {
  if (id == "main") {
    auto* main = new views::MainView(model_);
    main->centralWidget()->setMinimumSize(760, 480);
    main->resize(1000, 660);
    return main_ = main;
  }
  if (id == "help") {
    help_ = hosting(new views::HelpView(model_, helpLinks(build::productPageURL, build::supportMailURL)),
                    views::uiText("Vellumrix Help"));
    help_->resize(780, 540);
    return help_;
  }
  if (id == "settings") {
    settings_ = hosting(new views::SettingsView(model_), views::uiText("Settings"));
    settings_->adjustSize();  // the content's own size
    return settings_;
  }
  return nullptr;
}

bool Scenes::hasVisibleWindow() const {
  const auto windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible() && w->isWindow(); });
}

void Scenes::activate() {
  if (retired_) return;
  // Already in front: its windows keep their order and the active one its focus.
  if (QApplication::activeWindow() != nullptr) return;
  QWidget* window = front_ && front_->isVisible() ? front_.data() : main_.data();
  if (window == nullptr) {
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
      if (candidate->isVisible() && candidate->isWindow()) window = candidate;
    }
  }
  if (window != nullptr) bringForward(window);
}

void Scenes::retire() {
  retired_ = true;
  QApplication::closeAllWindows();
}

}  // namespace vx::shell

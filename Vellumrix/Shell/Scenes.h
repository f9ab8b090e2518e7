#pragma once
// The program's windows by scene id: "main" (the main window, deleted when closed), "help"
// and "settings". One window per id, made on demand; opening an open one brings it forward.
// Every window opens wholly inside its screen's available area, shrunk to fit if need be; the
// help and settings windows first open centred over the main window, and come back where the
// user left them.

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "Vellumrix/Model/AppModel.h"

namespace vx::shell {

class Scenes : public QObject {
  Q_OBJECT

 public:
  // Gives a new window what every window carries (its menu bar or shortcuts).
  using Dressing = std::function<void(QMainWindow* window, std::string_view id)>;

  Scenes(AppModel& model, Dressing dress, QObject* parent = nullptr);

  // The scene's window, opened or brought forward; none for an unknown id.
  QMainWindow* open(std::string_view id);
  // The scene's window while it is open.
  QMainWindow* window(std::string_view id) const;
  bool hasVisibleWindow() const;
  // Brings the program forward as it was: with one of its windows active, nothing changes;
  // otherwise the window last brought forward or active comes forward again, alone.
  void activate();
  // The program is quitting: every window closes, and from now on none opens or comes forward.
  void retire();
  // The area of a screen that windows may take: its available geometry unless given another.
  using AvailableArea = std::function<QRect(const QScreen& screen)>;
  void setAvailableArea(AvailableArea area) { availableArea_ = std::move(area); }

  // Where a window of `size` first opens: centred over `over` (over `screen` when empty), then
  // moved, and if need be shrunk, to lie wholly inside `screen`.
  static QRect placement(QSize size, const QRect& over, const QRect& screen);
  // `frame` moved, and if need be shrunk, to lie wholly inside `screen`.
  static QRect inside(QRect frame, const QRect& screen);
  // Brings `window`, with the window manager's `frame` around it, inside `available`: its least
  // size and its size made no larger, and centred over `over`, or kept where it is when `over`
  // is null, as far as that area allows.
  static void fit(QMainWindow& window, const QRect& available, const QMargins& frame, const QRect& over = {});

 signals:
  void windowMade(QMainWindow* window, QString id);

 private:
  QMainWindow* make(std::string_view id);
  void place(QMainWindow& window, std::string_view id);
  void refitFramed(QWindow* handle);
  bool eventFilter(QObject* watched, QEvent* event) override;

  AppModel& model_;
  Dressing dress_;
  QPointer<QMainWindow> main_;
  QPointer<QMainWindow> help_;
  QPointer<QMainWindow> settings_;
  // The window in front, as this program last knew it.
  QPointer<QWidget> front_;
  // Where each closed window was, by id, for this run.
  std::map<std::string, QRect, std::less<>> leftAt_;
  AvailableArea availableArea_ = [](const QScreen& screen) { return screen.availableGeometry(); };
  bool retired_ = false;
};

}  // namespace vx::shell

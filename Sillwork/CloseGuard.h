#pragma once
// One process-wide guard that lets the application veto the closing of a window: it takes over the
// close events of the windows it is attached to and asks a hook first.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace sillwork {

class CloseGuard : public QObject {
  Q_OBJECT

 public:
  CloseGuard();
  static CloseGuard& shared();

  // True lets the guarded window close. The application may replace it at any time.
  std::function<bool()> shouldClose = [] { return true; };
  // The guarded window; empty again once that window is destroyed.
  QPointer<QWidget> main;

  // Guards the window from now on: its close button (and any other close request) asks the hook.
  // Attaching a window again changes nothing; a window once attached stays guarded.
  void attach(QWidget* window);
  // Closes the active window, asking the hook when it is the guarded one; nothing without one.
  void closeKeyWindow();
  // Closes the window when the hook allows; returns the hook's answer.
  bool closeIfAllowed(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Closes without asking the hook or the window itself, as an allowed close does.
  void closeAllowed(QWidget* window);

  QPointer<QWidget> closing_;
};

// Guards the window `view` is in, each time it is shown in one; returns the view.
QWidget* guardingClose(QWidget* view);

}  // namespace sillwork
